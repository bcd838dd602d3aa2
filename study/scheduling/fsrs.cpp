#include "study/scheduling/fsrs.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::study::scheduling::fsrs {
namespace {

constexpr std::array<double, 19> kDefaultWeights = {0.4072, 1.1829, 3.1262, 15.4722, 7.2102, 0.5316, 1.0651,
                                                    0.0234, 1.616,  0.1544, 1.0824, 1.9813,  0.0953, 0.2975,
                                                    2.2042, 0.2407, 2.9466, 0.5034, 0.6567};

double grade(Rating rating) { return static_cast<double>(static_cast<int>(rating)); }

std::int64_t days_to_millis(std::int64_t days) { return days * kMillisPerDay; }

// The card after a review, with the bookkeeping every transition shares.
Card reviewed(const Card& card, std::int64_t now) {
  Card out = card;
  out.elapsed_days = card.state == State::New ? 0 : whole_days_between(card.last_review_at, now);
  out.last_review_at = now;
  out.reps = card.reps + 1;
  return out;
}

void schedule_minutes(Card& card, std::int64_t now, std::int64_t minutes) {
  card.scheduled_days = 0;
  card.due_at = now + minutes * kMillisPerMinute;
}

void schedule_days(Card& card, std::int64_t now, std::int64_t days) {
  card.scheduled_days = days;
  card.due_at = now + days_to_millis(days);
}

}  // namespace

Parameters Parameters::defaults(double request_retention) {
  return Parameters{kDefaultWeights, request_retention, 36500, -0.5, 19.0 / 81.0, true, false};
}

std::int64_t whole_days_between(std::int64_t from, std::int64_t to) {
  // A clock that went back must not give negative days: the card could never be rated again.
  if (to <= from) return 0;
  return (to - from) / kMillisPerDay;
}

double forgetting_curve(const Parameters& p, double elapsed_days, double stability) {
  return std::pow(1.0 + p.factor * elapsed_days / stability, p.decay);
}

double retrievability(const Parameters& p, const Card& card, std::int64_t now) {
  if (card.state == State::New) return 0.0;
  return forgetting_curve(p, static_cast<double>(whole_days_between(card.last_review_at, now)), card.stability);
}

std::int64_t next_interval(const Parameters& p, double stability) {
  const double interval = stability / p.factor * (std::pow(p.request_retention, 1.0 / p.decay) - 1.0);
  const double rounded = std::round(interval);
  // A stability of zero or infinity makes the interval NaN; the card it belongs to is refused by
  // its caller, but the conversion below must not see it.
  if (std::isnan(rounded)) return 1;
  return static_cast<std::int64_t>(std::clamp(rounded, 1.0, static_cast<double>(p.maximum_interval)));
}

double initial_difficulty(const Parameters& p, Rating rating) {
  return std::clamp(p.w[4] - std::exp(p.w[5] * (grade(rating) - 1.0)) + 1.0, 1.0, 10.0);
}

double initial_stability(const Parameters& p, Rating rating) {
  return std::max(p.w[static_cast<int>(rating) - 1], 0.1);
}

double next_difficulty(const Parameters& p, double difficulty, Rating rating) {
  const double moved = std::fma(p.w[6], -(grade(rating) - 3.0), difficulty);
  const double reverted = std::fma(p.w[7], initial_difficulty(p, Rating::Easy), (1.0 - p.w[7]) * moved);
  return std::clamp(reverted, 1.0, 10.0);
}

double short_term_stability(const Parameters& p, double stability, Rating rating) {
  return stability * std::exp(p.w[17] * (grade(rating) - 3.0 + p.w[18]));
}

double recall_stability(const Parameters& p, double difficulty, double stability, double r, Rating rating) {
  const double modifier = rating == Rating::Hard ? p.w[15] : rating == Rating::Easy ? p.w[16] : 1.0;
  const double growth =
      std::exp(p.w[8]) * (11.0 - difficulty) * std::pow(stability, -p.w[9]) * std::expm1((1.0 - r) * p.w[10]);
  return stability * std::fma(growth, modifier, 1.0);
}

double forget_stability(const Parameters& p, double difficulty, double stability, double r) {
  return p.w[11] * std::pow(difficulty, -p.w[12]) * (std::pow(stability + 1.0, p.w[13]) - 1.0) *
         std::exp((1.0 - r) * p.w[14]);
}

Card next(const Parameters& p, const Card& card, std::int64_t now, Rating rating) {
  Card out = reviewed(card, now);
  switch (card.state) {
    case State::New: {
      out.difficulty = initial_difficulty(p, rating);
      out.stability = initial_stability(p, rating);
      switch (rating) {
        case Rating::Again: out.state = State::Learning; schedule_minutes(out, now, 1); break;
        case Rating::Hard: out.state = State::Learning; schedule_minutes(out, now, 5); break;
        case Rating::Good: out.state = State::Learning; schedule_minutes(out, now, 10); break;
        case Rating::Easy: out.state = State::Review; schedule_days(out, now, next_interval(p, out.stability)); break;
      }
      return out;
    }
    case State::Learning:
    case State::Relearning: {
      out.difficulty = next_difficulty(p, card.difficulty, rating);
      out.stability = short_term_stability(p, card.stability, rating);
      switch (rating) {
        case Rating::Again: schedule_minutes(out, now, 5); break;
        case Rating::Hard: schedule_minutes(out, now, 10); break;
        case Rating::Good: out.state = State::Review; schedule_days(out, now, next_interval(p, out.stability)); break;
        case Rating::Easy: {
          const std::int64_t good = next_interval(p, short_term_stability(p, card.stability, Rating::Good));
          out.state = State::Review;
          schedule_days(out, now, std::max(next_interval(p, out.stability), good + 1));
          break;
        }
      }
      return out;
    }
    case State::Review: {
      const double r = retrievability(p, card, now);
      out.difficulty = next_difficulty(p, card.difficulty, rating);
      if (rating == Rating::Again) {
        out.stability = forget_stability(p, card.difficulty, card.stability, r);
        out.state = State::Relearning;
        out.lapses = card.lapses + 1;
        schedule_minutes(out, now, 5);
        return out;
      }
      const double hard_s = recall_stability(p, card.difficulty, card.stability, r, Rating::Hard);
      const double good_s = recall_stability(p, card.difficulty, card.stability, r, Rating::Good);
      const double easy_s = recall_stability(p, card.difficulty, card.stability, r, Rating::Easy);
      std::int64_t hard = next_interval(p, hard_s);
      std::int64_t good = next_interval(p, good_s);
      std::int64_t easy = next_interval(p, easy_s);
      hard = std::min(hard, good);
      good = std::max(good, hard + 1);
      easy = std::max(easy, good + 1);
      out.state = State::Review;
      if (rating == Rating::Hard) {
        out.stability = hard_s;
        schedule_days(out, now, hard);
      } else if (rating == Rating::Good) {
        out.stability = good_s;
        schedule_days(out, now, good);
      } else {
        out.stability = easy_s;
        schedule_days(out, now, easy);
      }
      return out;
    }
  }
  return out;
}

}  // namespace varnel::study::scheduling::fsrs
