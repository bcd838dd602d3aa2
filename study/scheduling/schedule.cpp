#include "study/scheduling/schedule.hpp"

#include <chrono>
#include <cmath>
#include <limits>

namespace varnel::study::scheduling {
namespace {

namespace sqlite = library::sqlite;

constexpr std::int64_t days_from_civil_millis(int year) {
  using namespace std::chrono;
  return static_cast<std::int64_t>(
             sys_days(std::chrono::year(year) / January / 1).time_since_epoch().count()) *
         fsrs::kMillisPerDay;
}

CommandError invalid_schedule() {
  return {"invalid_schedule", "The saved review schedule is invalid. The card was not changed."};
}

bool fits_i32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

bool in_range(std::int64_t instant) {
  return instant >= kEarliestScheduleInstant && instant <= kLatestScheduleInstant;
}

// Binds the fourteen columns to ?1..?14 in column order.
sqlite::SqlResult<void> bind_record(sqlite::Statement& statement, const ScheduleRecord& r) {
  return statement.bind_all(r.card_id, r.state, r.due_at, r.stability, r.difficulty, r.elapsed_days,
                            r.scheduled_days, r.reps, r.lapses, r.last_review_at, r.scheduler_name,
                            r.scheduler_version, r.updated_at, r.revision);
}

constexpr std::string_view kColumns =
    "card_id, state, due_at, stability, difficulty, elapsed_days, scheduled_days, reps, lapses, "
    "last_review_at, scheduler_name, scheduler_version, updated_at, revision";

}  // namespace

// std::chrono::year covers -32767..32767 only, so the bounds are computed from a year inside it
// and shifted by whole 400-year cycles (146,097 days each).
const std::int64_t kEarliestScheduleInstant =
    days_from_civil_millis(0) - (250'000 / 400) * 146'097 * fsrs::kMillisPerDay;
const std::int64_t kLatestScheduleInstant =
    days_from_civil_millis(1) + (250'000 / 400) * 146'097 * fsrs::kMillisPerDay - 1;

Result<ReviewOutcome> ReviewOutcome::parse(std::string_view text) {
  for (ReviewOutcome outcome : kReviewOutcomes) {
    if (outcome.text() == text) return outcome;
  }
  return fail("invalid_review_outcome",
              "Choose whether the answer was wrong or how confident you were when correct.");
}

std::string_view ReviewOutcome::text() const {
  switch (value_) {
    case Wrong: return "wrong";
    case NotConfident: return "not_confident";
    case SomewhatConfident: return "somewhat_confident";
    case VeryConfident: return "very_confident";
  }
  return "wrong";
}

json::Value encode_json(const IntervalPreview& preview) {
  json::Value out = json::Value::object();
  out["outcome"] = std::string(preview.outcome.text());
  out["dueAt"] = preview.due_at;
  out["intervalMs"] = preview.interval_ms;
  return out;
}

json::Value encode_json(const ReviewPreviewSet& set) {
  json::Value previews = json::Value::array();
  for (const IntervalPreview& preview : set.previews) previews.push_back(encode_json(preview));
  json::Value out = json::Value::object();
  out["scheduleRevision"] = set.schedule_revision;
  out["previewedAt"] = set.previewed_at;
  out["previews"] = std::move(previews);
  return out;
}

Result<void> validate_schedule(const ScheduleRecord& r) {
  const bool valid = r.state >= 0 && r.state <= 3 && r.due_at >= 0 && r.last_review_at >= 0 &&
                     r.elapsed_days >= 0 && r.scheduled_days >= 0 && r.reps >= 0 && r.lapses >= 0 &&
                     r.revision >= 1 && std::isfinite(r.stability) && std::isfinite(r.difficulty) &&
                     r.stability >= 0.0 && r.difficulty >= 0.0;
  if (!valid) return fail(invalid_schedule());
  return {};
}

Result<void> validate_desired_retention(double value) {
  if (!std::isfinite(value) || value < 0.80 || value > 0.97) {
    return fail("invalid_desired_retention", "Desired retention must be between 80% and 97%.");
  }
  return {};
}

Result<std::int64_t> checked_schedule_instant(std::int64_t instant, std::string_view label) {
  if (!in_range(instant)) {
    return fail("invalid_schedule_time",
                "The stored " + std::string(label) + " is outside the supported date range.");
  }
  return instant;
}

fsrs::Parameters review_parameters(double desired_retention) {
  fsrs::Parameters parameters = fsrs::Parameters::defaults(desired_retention);
  parameters.enable_fuzz = false;
  return parameters;
}

Result<std::string> parameters_sha256(const fsrs::Parameters& p) {
  json::Value core = json::Value::object();
  core["format"] = "varnel-fsrs-parameters-v1";
  json::Value weights = json::Value::array();
  for (double w : p.w) weights.push_back(w);
  core["weights"] = std::move(weights);
  core["maximumInterval"] = p.maximum_interval;
  core["decay"] = p.decay;
  core["factor"] = p.factor;
  core["enableShortTerm"] = p.enable_short_term;
  core["enableFuzz"] = p.enable_fuzz;
  auto digest = json::canonical_sha256_hex(core);
  if (!digest) return fail(CommandError::serialization("scheduler settings", "the parameter fingerprint could not be written"));
  return std::move(digest).value();
}

Result<ScheduleTransition> apply_review(const ScheduleRecord& before, ReviewOutcome outcome,
                                        std::int64_t reviewed_at, double desired_retention) {
  VARNEL_TRY(validate_desired_retention(desired_retention));
  VARNEL_TRY(validate_schedule(before));
  VARNEL_TRY(checked_schedule_instant(reviewed_at, "review time"));
  VARNEL_TRY(checked_schedule_instant(before.due_at, "card due time"));
  if (!fits_i32(before.reps) || !fits_i32(before.lapses)) return fail(invalid_schedule());
  // validate_schedule has already limited the state to 0..3.
  const auto state = static_cast<fsrs::State>(before.state);
  VARNEL_TRY(checked_schedule_instant(before.last_review_at, "last review time"));

  const fsrs::Card card{before.due_at,         before.stability, before.difficulty,
                        before.elapsed_days,   before.scheduled_days, before.reps,
                        before.lapses,         state,            before.last_review_at};
  const fsrs::Parameters parameters = review_parameters(desired_retention);
  std::optional<double> retrievability;
  if (state != fsrs::State::New) {
    const double r = fsrs::retrievability(parameters, card, reviewed_at);
    if (std::isfinite(r) && r >= 0.0 && r <= 1.0) retrievability = r;
  }
  auto fingerprint = VARNEL_TRY(parameters_sha256(parameters));

  const fsrs::Card next = fsrs::next(parameters, card, reviewed_at, outcome.rating());

  ScheduleRecord after;
  after.card_id = before.card_id;
  after.state = static_cast<std::int64_t>(next.state);
  after.due_at = next.due_at;
  after.stability = next.stability;
  after.difficulty = next.difficulty;
  after.elapsed_days = next.elapsed_days;
  after.scheduled_days = next.scheduled_days;
  after.reps = next.reps;
  after.lapses = next.lapses;
  after.last_review_at = next.last_review_at;
  after.scheduler_name = std::string(kSchedulerName);
  after.scheduler_version = std::string(kSchedulerVersion);
  after.updated_at = reviewed_at;
  after.revision = before.revision + 1;
  // A due instant beyond the supported range could not be read back as a date-time.
  if (!validate_schedule(after) || !in_range(after.due_at) || !fits_i32(after.reps) || !fits_i32(after.lapses)) {
    return fail(invalid_schedule());
  }

  ScheduleTransition transition;
  if (before.state != 0) transition.previous_review_at = before.last_review_at;
  transition.retrievability = retrievability;
  transition.parameters_sha256 = std::move(fingerprint);
  transition.elapsed_days = next.elapsed_days;
  transition.reps_before = before.reps;
  transition.lapses_before = before.lapses;
  transition.desired_retention = desired_retention;
  transition.before = before;
  transition.after = std::move(after);
  transition.reviewed_at = reviewed_at;
  transition.outcome = outcome;
  return transition;
}

Result<std::array<IntervalPreview, 4>> preview_intervals(const ScheduleRecord& schedule, std::int64_t now,
                                                         double desired_retention) {
  std::array<IntervalPreview, 4> previews{};
  for (std::size_t i = 0; i < kReviewOutcomes.size(); ++i) {
    auto transition = VARNEL_TRY(apply_review(schedule, kReviewOutcomes[i], now, desired_retention));
    previews[i] = {kReviewOutcomes[i], transition.after.due_at, saturating_sub(transition.after.due_at, now)};
  }
  return previews;
}

Result<ReviewPreviewSet> preview_set(const ScheduleRecord& schedule, std::int64_t now, double desired_retention) {
  auto previews = VARNEL_TRY(preview_intervals(schedule, now, desired_retention));
  return ReviewPreviewSet{schedule.revision, now, previews};
}

std::optional<double> estimated_recall(std::int64_t state, std::int64_t last_review_at, std::int64_t now,
                                       double stability) {
  if (state < 1 || state > 3) return std::nullopt;
  if (!in_range(last_review_at) || !in_range(now)) return std::nullopt;
  fsrs::Card card;
  card.stability = stability;
  card.state = static_cast<fsrs::State>(state);
  card.last_review_at = last_review_at;
  // The curve does not depend on the retention.
  const double r = fsrs::retrievability(fsrs::Parameters::defaults(0.9), card, now);
  if (!std::isfinite(r) || r < 0.0 || r > 1.0) return std::nullopt;
  return r;
}

ScheduleRecord new_schedule(std::string_view card_id, std::int64_t now) {
  ScheduleRecord record;
  record.card_id = std::string(card_id);
  record.state = 0;
  record.due_at = now;
  record.last_review_at = now;
  record.scheduler_name = std::string(kSchedulerName);
  record.scheduler_version = std::string(kSchedulerVersion);
  record.updated_at = now;
  record.revision = 1;
  return record;
}

Result<void> insert_new_schedule(sqlite::Connection& connection, std::string_view card_id, std::int64_t now) {
  const ScheduleRecord r = new_schedule(card_id, now);
  static const std::string sql = "INSERT INTO card_schedules (" + std::string(kColumns) +
                                 ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
  auto statement = VARNEL_TRY(connection.prepare(sql));
  VARNEL_TRY(bind_record(statement, r));
  return sqlite::or_database_error(statement.run());
}

Result<ScheduleRecord> load_schedule(sqlite::Connection& connection, std::string_view card_id) {
  static const std::string sql = "SELECT " + std::string(kColumns) + " FROM card_schedules WHERE card_id = ?1";
  auto statement = VARNEL_TRY(connection.prepare(sql));
  VARNEL_TRY(statement.bind(1, card_id));
  auto row = VARNEL_TRY(statement.step());
  if (!row) {
    return fail("schedule_not_found", "The flashcard has no review schedule. Restart the application and try again.");
  }
  auto read = [&]() -> sqlite::SqlResult<ScheduleRecord> {
    ScheduleRecord r;
    auto integer = [&](int column, std::int64_t& out) -> sqlite::SqlResult<void> {
      auto value = VARNEL_TRY(statement.integer(column));
      out = value;
      return {};
    };
    auto real = [&](int column, double& out) -> sqlite::SqlResult<void> {
      auto value = VARNEL_TRY(statement.real(column));
      out = value;
      return {};
    };
    auto text = [&](int column, std::string& out) -> sqlite::SqlResult<void> {
      auto value = VARNEL_TRY(statement.text(column));
      out = std::move(value);
      return {};
    };
    sqlite::SqlResult<void> ok = text(0, r.card_id);
    if (ok) ok = integer(1, r.state);
    if (ok) ok = integer(2, r.due_at);
    if (ok) ok = real(3, r.stability);
    if (ok) ok = real(4, r.difficulty);
    if (ok) ok = integer(5, r.elapsed_days);
    if (ok) ok = integer(6, r.scheduled_days);
    if (ok) ok = integer(7, r.reps);
    if (ok) ok = integer(8, r.lapses);
    if (ok) ok = integer(9, r.last_review_at);
    if (ok) ok = text(10, r.scheduler_name);
    if (ok) ok = text(11, r.scheduler_version);
    if (ok) ok = integer(12, r.updated_at);
    if (ok) ok = integer(13, r.revision);
    if (!ok) return unexpected(ok.error());
    return r;
  };
  return sqlite::or_database_error(read());
}

Result<void> update_schedule(sqlite::Connection& connection, const ScheduleRecord& r) {
  VARNEL_TRY(validate_schedule(r));
  auto statement = connection.prepare(
      "UPDATE card_schedules SET state = ?2, due_at = ?3, stability = ?4, difficulty = ?5, elapsed_days = ?6, "
      "scheduled_days = ?7, reps = ?8, lapses = ?9, last_review_at = ?10, scheduler_name = ?11, "
      "scheduler_version = ?12, updated_at = ?13, revision = ?14 WHERE card_id = ?1");
  if (!statement) return fail(sqlite::database_error(statement.error()));
  VARNEL_TRY(bind_record(*statement, r));
  VARNEL_TRY(statement->run());
  if (connection.changes() != 1) {
    return fail("schedule_not_found", "The flashcard review schedule no longer exists.");
  }
  return {};
}

}  // namespace varnel::study::scheduling
