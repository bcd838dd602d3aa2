#pragma once

// The FSRS-5 memory model: pure functions from a card's memory state, an instant and a rating to
// the next state. Short-term (same-day) steps are on, fuzz is off, and difficulty moves without
// linear damping. Every operation is written in a fixed order with fma/expm1 where the published
// model uses them, so that results match it bit for bit.
//
// Instants are Unix milliseconds (UTC). Elapsed time counts whole days since the last review,
// truncated toward zero; a clock that went back counts as zero days.

#include <array>
#include <cstdint>
#include <string_view>

namespace varnel::study::scheduling::fsrs {

// The identity of this implementation, stored with every schedule it writes.
inline constexpr std::string_view kImplementation = "varnel-fsrs5-1";

inline constexpr std::int64_t kMillisPerDay = 86'400'000;
inline constexpr std::int64_t kMillisPerMinute = 60'000;

enum class State : std::int64_t { New = 0, Learning = 1, Review = 2, Relearning = 3 };
enum class Rating : int { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct Parameters {
  std::array<double, 19> w;
  double request_retention;
  std::int64_t maximum_interval;
  double decay;
  double factor;
  bool enable_short_term;
  bool enable_fuzz;

  // The published FSRS-5 weights at the given retention: maximum interval 36,500 days, decay
  // -0.5, factor 19/81, short-term steps on, fuzz off.
  static Parameters defaults(double request_retention);
};

struct Card {
  std::int64_t due_at = 0;
  double stability = 0;
  double difficulty = 0;
  std::int64_t elapsed_days = 0;
  std::int64_t scheduled_days = 0;
  std::int64_t reps = 0;
  std::int64_t lapses = 0;
  State state = State::New;
  std::int64_t last_review_at = 0;

  bool operator==(const Card&) const = default;
};

// Whole days from `from` to `to`, truncated toward zero, never negative.
std::int64_t whole_days_between(std::int64_t from, std::int64_t to);

// Probability of recall after `elapsed_days` whole days at the given stability.
double forgetting_curve(const Parameters& p, double elapsed_days, double stability);
// The card's retrievability at `now` (meaningful for cards that are not New).
double retrievability(const Parameters& p, const Card& card, std::int64_t now);
// The interval in whole days that reaches the request retention at the given stability,
// between 1 and the maximum interval.
std::int64_t next_interval(const Parameters& p, double stability);

double initial_difficulty(const Parameters& p, Rating rating);
double initial_stability(const Parameters& p, Rating rating);
double next_difficulty(const Parameters& p, double difficulty, Rating rating);
double short_term_stability(const Parameters& p, double stability, Rating rating);
double recall_stability(const Parameters& p, double difficulty, double stability, double retrievability,
                        Rating rating);
double forget_stability(const Parameters& p, double difficulty, double stability, double retrievability);

// Applies one rating at `now`: the card after the review.
Card next(const Parameters& p, const Card& card, std::int64_t now, Rating rating);

}  // namespace varnel::study::scheduling::fsrs
