#pragma once

// A card's review schedule: the one `card_schedules` row of each card, the learner's four
// ratings, and the application of one rating through the FSRS-5 model (fsrs.hpp). Everything but
// the three row functions is pure.
//
// Instants are Unix milliseconds (UTC). The scheduler works on instants within a fixed calendar
// range (years -250000 to 250000); a stored instant outside it is refused with
// "invalid_schedule_time" instead of being computed with.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "library/database/sqlite.hpp"
#include "study/scheduling/fsrs.hpp"

namespace varnel::study::scheduling {

inline constexpr std::string_view kSchedulerName = "fsrs";
// The identity of the FSRS implementation, stored in every schedule written.
inline constexpr std::string_view kSchedulerVersion = fsrs::kImplementation;

// The first and last instants the scheduler accepts: 1 January of year -250000, 00:00 UTC,
// through the last millisecond of 31 December 250000.
extern const std::int64_t kEarliestScheduleInstant;
extern const std::int64_t kLatestScheduleInstant;

struct ScheduleRecord {
  std::string card_id;
  std::int64_t state = 0;
  std::int64_t due_at = 0;
  double stability = 0;
  double difficulty = 0;
  std::int64_t elapsed_days = 0;
  std::int64_t scheduled_days = 0;
  std::int64_t reps = 0;
  std::int64_t lapses = 0;
  std::int64_t last_review_at = 0;
  std::string scheduler_name;
  std::string scheduler_version;
  std::int64_t updated_at = 0;
  std::int64_t revision = 1;

  bool operator==(const ScheduleRecord&) const = default;
};

// The learner's rating of an answer.
class ReviewOutcome {
 public:
  enum Value : int { Wrong = 0, NotConfident = 1, SomewhatConfident = 2, VeryConfident = 3 };

  constexpr ReviewOutcome(Value value) : value_(value) {}  // NOLINT: an enumeration in all but name

  // Exactly "wrong", "not_confident", "somewhat_confident" or "very_confident".
  static Result<ReviewOutcome> parse(std::string_view text);
  std::string_view text() const;
  constexpr int position() const { return value_; }
  constexpr fsrs::Rating rating() const { return static_cast<fsrs::Rating>(value_ + 1); }
  constexpr Value value() const { return value_; }

  constexpr bool operator==(const ReviewOutcome&) const = default;

 private:
  Value value_;
};

inline constexpr std::array<ReviewOutcome, 4> kReviewOutcomes = {
    ReviewOutcome::Wrong, ReviewOutcome::NotConfident, ReviewOutcome::SomewhatConfident,
    ReviewOutcome::VeryConfident};

struct ScheduleTransition {
  std::optional<std::int64_t> previous_review_at;
  std::optional<double> retrievability;
  std::string parameters_sha256;
  std::int64_t elapsed_days = 0;
  std::int64_t reps_before = 0;
  std::int64_t lapses_before = 0;
  double desired_retention = 0;
  ScheduleRecord before;
  ScheduleRecord after;
  std::int64_t reviewed_at = 0;
  ReviewOutcome outcome = ReviewOutcome::Wrong;
};

struct IntervalPreview {
  ReviewOutcome outcome = ReviewOutcome::Wrong;
  std::int64_t due_at = 0;
  std::int64_t interval_ms = 0;  // due_at - the preview instant, saturating
};

// The reply form of one preview: {"outcome", "dueAt", "intervalMs"}.
json::Value encode_json(const IntervalPreview& preview);

// The four previews of one schedule revision at one instant.
struct ReviewPreviewSet {
  std::int64_t schedule_revision = 0;
  std::int64_t previewed_at = 0;
  std::array<IntervalPreview, 4> previews{};
};

// {"scheduleRevision", "previewedAt", "previews": [four previews in outcome order]}.
json::Value encode_json(const ReviewPreviewSet& set);

// "invalid_schedule" unless the record keeps the row's rules.
Result<void> validate_schedule(const ScheduleRecord& record);
// "invalid_desired_retention" unless finite and within 0.80 ..= 0.97.
Result<void> validate_desired_retention(double value);
// The instant when it lies in the supported range, else "invalid_schedule_time" naming it by
// `label` ("review time", "card due time", "last review time").
Result<std::int64_t> checked_schedule_instant(std::int64_t instant, std::string_view label);

// The parameter set of every review at the given retention.
fsrs::Parameters review_parameters(double desired_retention);
// The SHA-256 of the parameter set's canonical JSON (weights, maximum interval, decay, factor and
// the two switches; not the retention).
Result<std::string> parameters_sha256(const fsrs::Parameters& parameters);

// Applies one rating at `reviewed_at`; pure.
Result<ScheduleTransition> apply_review(const ScheduleRecord& before, ReviewOutcome outcome,
                                        std::int64_t reviewed_at, double desired_retention);
// The due instant of each of the four outcomes, in outcome order, if rated at `now`.
Result<std::array<IntervalPreview, 4>> preview_intervals(const ScheduleRecord& schedule, std::int64_t now,
                                                         double desired_retention);
// preview_intervals with the revision and instant it answers for.
Result<ReviewPreviewSet> preview_set(const ScheduleRecord& schedule, std::int64_t now, double desired_retention);
// The probability of recall at `now`, absent for a New card or where it cannot be computed.
// Uses the model's retention-independent curve.
std::optional<double> estimated_recall(std::int64_t state, std::int64_t last_review_at, std::int64_t now,
                                       double stability);

// The schedule of a card created at `now`: New, due at once, revision 1.
ScheduleRecord new_schedule(std::string_view card_id, std::int64_t now);

// Row access, inside the caller's connection (and transaction, for the writes).
Result<void> insert_new_schedule(library::sqlite::Connection& connection, std::string_view card_id,
                                 std::int64_t now);
Result<ScheduleRecord> load_schedule(library::sqlite::Connection& connection, std::string_view card_id);
Result<void> update_schedule(library::sqlite::Connection& connection, const ScheduleRecord& record);

}  // namespace varnel::study::scheduling
