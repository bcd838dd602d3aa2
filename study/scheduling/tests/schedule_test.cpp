#include "study/scheduling/schedule.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "study/scheduling/tests/study_library.hpp"

namespace varnel::study::scheduling {
namespace {

using library::sqlite::Connection;
using study::testing::card_id;
using study::testing::StudyLibrary;

constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr std::int64_t kMinute = fsrs::kMillisPerMinute;
constexpr std::int64_t kDay = fsrs::kMillisPerDay;

ScheduleRecord applied(const ScheduleRecord& before, ReviewOutcome outcome, std::int64_t at, double r = 0.9) {
  auto transition = apply_review(before, outcome, at, r);
  EXPECT_TRUE(transition) << transition.error();
  return transition ? transition->after : before;
}

TEST(ReviewOutcomeText, ParsesExactlyTheFourTextsInOrder) {
  const char* texts[] = {"wrong", "not_confident", "somewhat_confident", "very_confident"};
  for (int i = 0; i < 4; ++i) {
    auto outcome = ReviewOutcome::parse(texts[i]);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->position(), i);
    EXPECT_EQ(static_cast<int>(outcome->rating()), i + 1);
    EXPECT_EQ(outcome->text(), texts[i]);
    EXPECT_EQ(kReviewOutcomes[i], *outcome);
  }
  for (const char* bad : {"Wrong", " wrong", "wrong ", "", "again", "very-confident"}) {
    auto outcome = ReviewOutcome::parse(bad);
    ASSERT_FALSE(outcome) << bad;
    EXPECT_EQ(outcome.error(),
              CommandError("invalid_review_outcome",
                           "Choose whether the answer was wrong or how confident you were when correct."));
  }
}

TEST(ScheduleRules, DesiredRetentionBounds) {
  for (double ok : {0.80, 0.9, 0.97}) EXPECT_TRUE(validate_desired_retention(ok)) << ok;
  for (double bad : {0.7999, 0.9701, std::numeric_limits<double>::infinity(), std::nan(""), -0.9}) {
    auto checked = validate_desired_retention(bad);
    ASSERT_FALSE(checked) << bad;
    EXPECT_EQ(checked.error(),
              CommandError("invalid_desired_retention", "Desired retention must be between 80% and 97%."));
  }
}

TEST(ScheduleRules, ValidityRule) {
  const ScheduleRecord good = new_schedule(card_id(1), kNow);
  EXPECT_TRUE(validate_schedule(good));
  ScheduleRecord negative_zero = good;
  negative_zero.stability = -0.0;
  negative_zero.difficulty = -0.0;
  EXPECT_TRUE(validate_schedule(negative_zero));

  const double inf = std::numeric_limits<double>::infinity();
  const std::function<void(ScheduleRecord&)> breaks[] = {
      [](ScheduleRecord& r) { r.state = 4; },          [](ScheduleRecord& r) { r.state = -1; },
      [](ScheduleRecord& r) { r.due_at = -1; },        [](ScheduleRecord& r) { r.last_review_at = -1; },
      [](ScheduleRecord& r) { r.elapsed_days = -1; },  [](ScheduleRecord& r) { r.scheduled_days = -1; },
      [](ScheduleRecord& r) { r.reps = -1; },          [](ScheduleRecord& r) { r.lapses = -1; },
      [](ScheduleRecord& r) { r.revision = 0; },       [](ScheduleRecord& r) { r.stability = -1e-300; },
      [&](ScheduleRecord& r) { r.stability = inf; },   [](ScheduleRecord& r) { r.difficulty = std::nan(""); },
  };
  for (std::size_t i = 0; i < std::size(breaks); ++i) {
    ScheduleRecord bad = good;
    breaks[i](bad);
    auto checked = validate_schedule(bad);
    ASSERT_FALSE(checked) << i;
    EXPECT_EQ(checked.error(), CommandError("invalid_schedule",
                                            "The saved review schedule is invalid. The card was not changed."));
  }
}

TEST(ScheduleRules, ParametersFingerprint) {
  auto digest = parameters_sha256(review_parameters(0.9));
  ASSERT_TRUE(digest);
  EXPECT_EQ(*digest, "e1fd1be80ed455f890e98f9adaa5d69d85acb0b7b98d4b4bb20d8a03da344d93");
  // The retention is not part of it; a weight is.
  EXPECT_EQ(*parameters_sha256(review_parameters(0.8)), *digest);
  fsrs::Parameters changed = review_parameters(0.9);
  changed.w[3] = 15.4723;
  EXPECT_NE(*parameters_sha256(changed), *digest);
}

TEST(ApplyReview, NewCardThroughLearningToReview) {
  const ScheduleRecord fresh = new_schedule(card_id(1), kNow - kDay);
  EXPECT_EQ(fresh.due_at, kNow - kDay);
  EXPECT_EQ(fresh.last_review_at, kNow - kDay);
  EXPECT_EQ(fresh.revision, 1);

  auto first = apply_review(fresh, ReviewOutcome::SomewhatConfident, kNow, 0.9);
  ASSERT_TRUE(first) << first.error();
  EXPECT_FALSE(first->previous_review_at);
  EXPECT_FALSE(first->retrievability);
  EXPECT_EQ(first->after.state, 1);
  EXPECT_EQ(first->after.due_at, kNow + 10 * kMinute);
  EXPECT_EQ(first->after.revision, 2);
  EXPECT_EQ(first->after.updated_at, kNow);
  EXPECT_EQ(first->after.card_id, fresh.card_id);
  EXPECT_EQ(first->after.scheduler_name, "fsrs");
  EXPECT_EQ(first->after.scheduler_version, kSchedulerVersion);
  EXPECT_EQ(first->parameters_sha256, "e1fd1be80ed455f890e98f9adaa5d69d85acb0b7b98d4b4bb20d8a03da344d93");
  EXPECT_EQ(first->before, fresh);
  EXPECT_EQ(first->reps_before, 0);
  EXPECT_EQ(first->outcome, ReviewOutcome::SomewhatConfident);

  const std::int64_t t1 = kNow + 10 * kMinute;
  auto second = apply_review(first->after, ReviewOutcome::SomewhatConfident, t1, 0.9);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->previous_review_at, kNow);
  ASSERT_TRUE(second->retrievability);
  EXPECT_EQ(*second->retrievability, 1.0);  // zero whole days since the last review
  EXPECT_EQ(second->after.state, 2);
  EXPECT_NEAR(second->after.stability, 4.350979488306, 1e-11);
  EXPECT_NEAR(second->after.difficulty, 5.267035550345, 1e-11);
  EXPECT_EQ(second->after.due_at, t1 + 4 * kDay);
  EXPECT_EQ(second->after.scheduled_days, 4);

  const std::int64_t t2 = t1 + 3 * kDay;
  auto lapse = apply_review(second->after, ReviewOutcome::Wrong, t2, 0.9);
  ASSERT_TRUE(lapse);
  EXPECT_EQ(lapse->elapsed_days, 3);
  EXPECT_EQ(lapse->after.state, 3);
  EXPECT_NEAR(lapse->after.stability, 1.283096252464, 1e-11);
  EXPECT_NEAR(lapse->after.difficulty, 7.300959080453, 1e-11);
  EXPECT_EQ(lapse->after.lapses, 1);
  EXPECT_EQ(lapse->lapses_before, 0);
  ASSERT_TRUE(lapse->retrievability);
  EXPECT_LT(*lapse->retrievability, 1.0);
  EXPECT_GT(*lapse->retrievability, 0.8);
  EXPECT_EQ(lapse->after.revision, 4);
}

TEST(ApplyReview, RefusalsInStepOrder) {
  const ScheduleRecord fresh = new_schedule(card_id(1), kNow);
  struct Case {
    const char* name;
    ScheduleRecord before;
    std::int64_t at;
    double retention;
    const char* code;
    const char* message;
  };
  ScheduleRecord bad_state = fresh;
  bad_state.state = 7;
  bad_state.due_at = -5;  // also invalid, and reported the same way
  ScheduleRecord far_due = fresh;
  far_due.due_at = kLatestScheduleInstant + 1;
  ScheduleRecord far_last = fresh;
  far_last.state = 2;
  far_last.stability = 3;
  far_last.difficulty = 5;
  far_last.last_review_at = kLatestScheduleInstant + 1;
  ScheduleRecord big_reps = fresh;
  big_reps.reps = std::int64_t{1} << 31;
  ScheduleRecord big_lapses = fresh;
  big_lapses.lapses = std::int64_t{1} << 31;
  ScheduleRecord both_far = far_due;
  both_far.last_review_at = kLatestScheduleInstant + 1;
  const Case cases[] = {
      {"retention first", bad_state, kNow, 0.5, "invalid_desired_retention",
       "Desired retention must be between 80% and 97%."},
      {"invalid record", bad_state, kNow, 0.9, "invalid_schedule",
       "The saved review schedule is invalid. The card was not changed."},
      {"review time", far_due, kLatestScheduleInstant + 1, 0.9, "invalid_schedule_time",
       "The stored review time is outside the supported date range."},
      {"review time negative", fresh, kEarliestScheduleInstant - 1, 0.9, "invalid_schedule_time",
       "The stored review time is outside the supported date range."},
      {"due time", both_far, kNow, 0.9, "invalid_schedule_time",
       "The stored card due time is outside the supported date range."},
      {"reps", big_reps, kNow, 0.9, "invalid_schedule",
       "The saved review schedule is invalid. The card was not changed."},
      {"lapses", big_lapses, kNow, 0.9, "invalid_schedule",
       "The saved review schedule is invalid. The card was not changed."},
      {"last review time", far_last, kNow, 0.9, "invalid_schedule_time",
       "The stored last review time is outside the supported date range."},
  };
  for (const Case& c : cases) {
    auto result = apply_review(c.before, ReviewOutcome::SomewhatConfident, c.at, c.retention);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), CommandError(c.code, c.message)) << c.name;
  }
  // The range is generous: year 200000 is still a valid review time.
  EXPECT_TRUE(apply_review(fresh, ReviewOutcome::Wrong, kLatestScheduleInstant - 400LL * 365 * kDay, 0.9));
  // A Review card with zero stability gives a non-finite result, which is refused, not stored.
  ScheduleRecord zero = fresh;
  zero.state = 2;
  zero.last_review_at = kNow - 3 * kDay;
  auto refused = apply_review(zero, ReviewOutcome::SomewhatConfident, kNow, 0.9);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid_schedule");
}

TEST(ApplyReview, ClockThatWentBackStillRates) {
  ScheduleRecord review = new_schedule(card_id(1), kNow);
  review.state = 2;
  review.stability = 10;
  review.difficulty = 5;
  review.reps = 4;
  review.due_at = kNow + 10 * kDay;
  review.last_review_at = kNow;
  auto earlier = apply_review(review, ReviewOutcome::SomewhatConfident, kNow - 3 * kDay, 0.9);
  ASSERT_TRUE(earlier) << earlier.error();
  EXPECT_EQ(earlier->elapsed_days, 0);
  EXPECT_EQ(earlier->retrievability, 1.0);
  EXPECT_GT(earlier->after.due_at, kNow - 3 * kDay);
  EXPECT_TRUE(apply_review(earlier->after, ReviewOutcome::Wrong, kNow - 3 * kDay + kMinute, 0.9));
}

TEST(Previews, FourOutcomesInOrderAndDeterministic) {
  ScheduleRecord review = applied(applied(new_schedule(card_id(1), kNow), ReviewOutcome::SomewhatConfident, kNow),
                                  ReviewOutcome::SomewhatConfident, kNow + 10 * kMinute);
  const std::int64_t at = kNow + 10 * kMinute + 3 * kDay;
  auto previews = preview_intervals(review, at, 0.9);
  ASSERT_TRUE(previews) << previews.error();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((*previews)[i].outcome, kReviewOutcomes[i]);
    EXPECT_EQ((*previews)[i].interval_ms, (*previews)[i].due_at - at);
    EXPECT_EQ((*previews)[i].due_at, applied(review, kReviewOutcomes[i], at).due_at);
  }
  EXPECT_EQ((*previews)[0].interval_ms, 5 * kMinute);
  EXPECT_EQ((*previews)[2].interval_ms, 12 * kDay);
  EXPECT_LT((*previews)[1].interval_ms, (*previews)[2].interval_ms);
  EXPECT_LT((*previews)[2].interval_ms, (*previews)[3].interval_ms);
  auto again = preview_intervals(review, at, 0.9);
  ASSERT_TRUE(again);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*again)[i].due_at, (*previews)[i].due_at);

  EXPECT_EQ(json::to_compact(encode_json((*previews)[0])).value(),
            "{\"outcome\":\"wrong\",\"dueAt\":" + std::to_string(at + 5 * kMinute) +
                ",\"intervalMs\":300000}");
  auto set = preview_set(review, at, 0.9);
  ASSERT_TRUE(set);
  const json::Value encoded = encode_json(*set);
  EXPECT_EQ(encoded["scheduleRevision"], review.revision);
  EXPECT_EQ(encoded["previewedAt"], at);
  ASSERT_EQ(encoded["previews"].size(), 4u);
  EXPECT_EQ(encoded["previews"][3]["outcome"], "very_confident");
  EXPECT_EQ(json::to_compact(encoded).value().rfind("{\"scheduleRevision\":3,\"previewedAt\":", 0), 0u);
  auto refused = preview_intervals(review, at, 0.99);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid_desired_retention");
}

TEST(Previews, EstimatedRecall) {
  EXPECT_FALSE(estimated_recall(0, kNow, kNow + kDay, 5.0));
  EXPECT_FALSE(estimated_recall(4, kNow, kNow + kDay, 5.0));
  EXPECT_EQ(estimated_recall(2, kNow, kNow, 5.0), 1.0);
  const auto later = estimated_recall(2, kNow, kNow + 5 * kDay, 5.0);
  ASSERT_TRUE(later);
  EXPECT_NEAR(*later, std::pow(1.0 + 19.0 / 81.0, -0.5), 1e-15);
  EXPECT_FALSE(estimated_recall(2, kNow, kNow, 0.0));  // 0/0 days of stability
  EXPECT_FALSE(estimated_recall(1, kLatestScheduleInstant + 1, kNow, 5.0));
}

class ScheduleRows : public ::testing::Test {
 protected:
  ScheduleRows() {
    lib_.add_deck("d0000000000000000000000000000001");
    lib_.add_card(card_id(1), "d0000000000000000000000000000001");
  }
  StudyLibrary lib_;
};

TEST_F(ScheduleRows, InsertLoadUpdate) {
  auto inserted = lib_.with([](Connection& c) { return insert_new_schedule(c, card_id(1), kNow); });
  ASSERT_TRUE(inserted) << inserted.error();
  auto loaded = lib_.with([](Connection& c) { return load_schedule(c, card_id(1)); });
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, new_schedule(card_id(1), kNow));

  const ScheduleRecord after = applied(*loaded, ReviewOutcome::VeryConfident, kNow + kMinute);
  auto updated = lib_.with([&](Connection& c) { return update_schedule(c, after); });
  ASSERT_TRUE(updated) << updated.error();
  auto reloaded = lib_.with([](Connection& c) { return load_schedule(c, card_id(1)); });
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(*reloaded, after);  // doubles survive the round trip bit for bit

  // A second insert for the same card is a database error, not a silent replacement.
  auto twice = lib_.with([](Connection& c) { return insert_new_schedule(c, card_id(1), kNow); });
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().code, "database_error");
}

TEST_F(ScheduleRows, MissingRowsAndInvalidRecords) {
  auto missing = lib_.with([](Connection& c) { return load_schedule(c, card_id(1)); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            CommandError("schedule_not_found",
                         "The flashcard has no review schedule. Restart the application and try again."));

  auto gone = lib_.with([](Connection& c) { return update_schedule(c, new_schedule(card_id(1), kNow)); });
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), CommandError("schedule_not_found", "The flashcard review schedule no longer exists."));

  ASSERT_TRUE(lib_.with([](Connection& c) { return insert_new_schedule(c, card_id(1), kNow); }));
  ScheduleRecord invalid = new_schedule(card_id(1), kNow);
  invalid.revision = 0;
  auto refused = lib_.with([&](Connection& c) { return update_schedule(c, invalid); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid_schedule");
  EXPECT_EQ(lib_.query_int("SELECT revision FROM card_schedules"), 1);

  // Loading does not validate: a stored out-of-range value comes back as it is, and the review
  // refuses it.
  lib_.exec("UPDATE card_schedules SET due_at = 9000000000000000000");
  auto odd = lib_.with([](Connection& c) { return load_schedule(c, card_id(1)); });
  ASSERT_TRUE(odd);
  auto review = apply_review(*odd, ReviewOutcome::Wrong, kNow, 0.9);
  ASSERT_FALSE(review);
  EXPECT_EQ(review.error().code, "invalid_schedule_time");

  // The row goes with its card.
  lib_.exec("DELETE FROM cards");
  EXPECT_EQ(lib_.query_int("SELECT COUNT(*) FROM card_schedules"), 0);
}

}  // namespace
}  // namespace varnel::study::scheduling
