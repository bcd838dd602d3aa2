#include <cmath>

#include <gtest/gtest.h>

#include "study/scheduling/fsrs.hpp"

namespace varnel::study::scheduling::fsrs {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr std::int64_t kMinute = kMillisPerMinute;
constexpr std::int64_t kDay = kMillisPerDay;

Card new_card() { return Card{kNow, 0, 0, 0, 0, 0, 0, State::New, kNow}; }

TEST(Fsrs, InitialDifficultyAndStability) {
  const Parameters p = Parameters::defaults(0.9);
  const double difficulty[] = {7.2102, 6.508547, 5.314578, 3.282856};
  for (int g = 1; g <= 4; ++g) {
    EXPECT_NEAR(initial_difficulty(p, Rating(g)), difficulty[g - 1], 5e-7) << g;
    EXPECT_EQ(initial_stability(p, Rating(g)), p.w[g - 1]);
  }
}

TEST(Fsrs, NewCardByRating) {
  struct Row {
    Rating rating;
    double retention;
    State state;
    std::int64_t due_after;
    std::int64_t scheduled_days;
  };
  const Row rows[] = {
      {Rating::Again, 0.9, State::Learning, 1 * kMinute, 0},
      {Rating::Hard, 0.9, State::Learning, 5 * kMinute, 0},
      {Rating::Good, 0.9, State::Learning, 10 * kMinute, 0},
      {Rating::Easy, 0.9, State::Review, 15 * kDay, 15},
      {Rating::Easy, 0.8, State::Review, 37 * kDay, 37},
      {Rating::Easy, 0.97, State::Review, 4 * kDay, 4},
  };
  for (const Row& row : rows) {
    const Card after = next(Parameters::defaults(row.retention), new_card(), kNow, row.rating);
    EXPECT_EQ(after.state, row.state) << int(row.rating) << " at " << row.retention;
    EXPECT_EQ(after.due_at - kNow, row.due_after) << int(row.rating) << " at " << row.retention;
    EXPECT_EQ(after.scheduled_days, row.scheduled_days);
    EXPECT_EQ(after.reps, 1);
    EXPECT_EQ(after.elapsed_days, 0);
    EXPECT_EQ(after.last_review_at, kNow);
  }
}

TEST(Fsrs, LearningThenReviewFollowsTheReferenceNumbers) {
  const Parameters p = Parameters::defaults(0.9);
  const Card learning = next(p, new_card(), kNow, Rating::Good);
  const std::int64_t t1 = kNow + 10 * kMinute;
  const Card review = next(p, learning, t1, Rating::Good);
  EXPECT_EQ(review.state, State::Review);
  EXPECT_NEAR(review.stability, 4.350979488306, 1e-11);
  EXPECT_NEAR(review.difficulty, 5.267035550345, 1e-11);
  EXPECT_EQ(review.scheduled_days, 4);
  EXPECT_EQ(review.due_at, t1 + 4 * kDay);

  const std::int64_t t2 = t1 + 3 * kDay;
  const Card good = next(p, review, t2, Rating::Good);
  EXPECT_NEAR(good.stability, 12.48486742895, 1e-10);
  EXPECT_EQ(good.scheduled_days, 12);
  EXPECT_EQ(good.elapsed_days, 3);
  EXPECT_EQ(good.lapses, 0);

  const Card again = next(p, review, t2, Rating::Again);
  EXPECT_EQ(again.state, State::Relearning);
  EXPECT_NEAR(again.stability, 1.283096252464, 1e-11);
  EXPECT_NEAR(again.difficulty, 7.300959080453, 1e-11);
  EXPECT_EQ(again.lapses, 1);
  EXPECT_EQ(again.due_at, t2 + 5 * kMinute);
  EXPECT_EQ(again.scheduled_days, 0);
}

TEST(Fsrs, ReviewIntervalsStayOrdered) {
  const Parameters p = Parameters::defaults(0.9);
  for (double stability : {0.1, 1.0, 4.0, 50.0, 2000.0}) {
    for (double difficulty : {1.0, 5.0, 10.0}) {
      const Card review{kNow, stability, difficulty, 0, 1, 5, 0, State::Review, kNow - 2 * kDay};
      const Card hard = next(p, review, kNow, Rating::Hard);
      const Card good = next(p, review, kNow, Rating::Good);
      const Card easy = next(p, review, kNow, Rating::Easy);
      EXPECT_LE(hard.scheduled_days, good.scheduled_days - 1) << stability << "/" << difficulty;
      EXPECT_LE(good.scheduled_days, easy.scheduled_days - 1) << stability << "/" << difficulty;
      EXPECT_LE(easy.scheduled_days, 36500);
    }
  }
}

TEST(Fsrs, LearningEasyIsBeyondGood) {
  const Parameters p = Parameters::defaults(0.97);
  const Card learning = next(p, new_card(), kNow, Rating::Again);
  const Card good = next(p, learning, kNow + kMinute, Rating::Good);
  const Card easy = next(p, learning, kNow + kMinute, Rating::Easy);
  EXPECT_GE(easy.scheduled_days, good.scheduled_days + 1);
  // Again and Hard keep the learning state on minute steps.
  EXPECT_EQ(next(p, learning, kNow, Rating::Again).state, State::Learning);
  EXPECT_EQ(next(p, learning, kNow, Rating::Hard).due_at, kNow + 10 * kMinute);
}

TEST(Fsrs, ClockThatWentBackCountsAsZeroDays) {
  const Parameters p = Parameters::defaults(0.9);
  const Card review{kNow + 5 * kDay, 10.0, 5.0, 0, 5, 3, 0, State::Review, kNow};
  const std::int64_t earlier = kNow - 2 * kDay;
  EXPECT_EQ(whole_days_between(kNow, earlier), 0);
  EXPECT_EQ(retrievability(p, review, earlier), 1.0);
  const Card after = next(p, review, earlier, Rating::Good);
  EXPECT_EQ(after.elapsed_days, 0);
  EXPECT_TRUE(std::isfinite(after.stability));
  EXPECT_GT(after.due_at, earlier);
  // And the card can be rated again afterwards.
  EXPECT_EQ(next(p, after, earlier + kMinute, Rating::Good).reps, 5);
}

TEST(Fsrs, WholeDaysTruncate) {
  EXPECT_EQ(whole_days_between(0, kDay - 1), 0);
  EXPECT_EQ(whole_days_between(0, kDay), 1);
  EXPECT_EQ(whole_days_between(-kDay - 1, 0), 1);
}

}  // namespace
}  // namespace varnel::study::scheduling::fsrs
