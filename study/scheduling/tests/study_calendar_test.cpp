#include "study/scheduling/study_calendar.hpp"

#include <gtest/gtest.h>

#include "study/scheduling/tests/study_library.hpp"

namespace varnel::study::scheduling {
namespace {

using library::sqlite::Connection;
using namespace std::chrono;
using study::testing::StudyLibrary;

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 86'400'000;

// A zone of one offset, switching to another at `transition` (far in the future by default).
class SteppedZone final : public StudyZoneResolver {
 public:
  SteppedZone(std::int32_t before, std::int32_t after = 0, std::int64_t transition = INT64_MAX)
      : before_(before), after_(after), transition_(transition) {}
  Expected<StudyZoneSnapshot, std::string> snapshot_at(std::int64_t instant) const override {
    if (failing_at && instant == *failing_at) return unexpected(std::string("zone lookup failed"));
    return StudyZoneSnapshot{"Test/Stepped", instant < transition_ ? before_ : after_};
  }
  Expected<LocalDate, std::string> local_date_at(std::int64_t instant) const override {
    const std::int64_t local = instant + std::int64_t{offset(instant)} * 60'000;
    const std::int64_t day = local >= 0 ? local / kDay : -((-local + kDay - 1) / kDay);
    return LocalDate(sys_days(days(day)));
  }
  Expected<std::int64_t, std::string> first_valid_instant(LocalDate date) const override {
    return sys_days(date).time_since_epoch().count() * kDay - std::int64_t{before_} * 60'000;
  }
  std::int32_t offset(std::int64_t instant) const { return instant < transition_ ? before_ : after_; }

  std::optional<std::int64_t> failing_at;

 private:
  std::int32_t before_, after_;
  std::int64_t transition_;
};

constexpr LocalDate date(int y, unsigned m, unsigned d) { return LocalDate{year(y), month(m), day(d)}; }

// UTC instant of a local wall-clock time at a fixed offset.
std::int64_t at(LocalDate d, int hour, int minute, std::int32_t offset_minutes, int ms = 0) {
  return sys_days(d).time_since_epoch().count() * kDay + hour * kHour + minute * 60'000 + ms -
         std::int64_t{offset_minutes} * 60'000;
}

StudyTimeContext context_at(std::int64_t now, std::uint32_t hour, std::int32_t offset = 120) {
  auto context = StudyTimeContext::at(now, hour, std::make_shared<SteppedZone>(offset));
  EXPECT_TRUE(context) << context.error();
  return *context;
}

TEST(StudyDates, NewDayHourBoundary) {
  const SteppedZone zone(120);
  const std::int64_t before = at(date(2025, 5, 2), 3, 59, 120, 59'999);
  EXPECT_EQ(*study_date_at(zone, 4, before), date(2025, 5, 1));
  EXPECT_EQ(*study_date_at(zone, 4, before + 1), date(2025, 5, 2));
  // Hour 0 is the local calendar date.
  EXPECT_EQ(*study_date_at(zone, 0, before), date(2025, 5, 2));
  EXPECT_EQ(*study_date_at(zone, 0, at(date(2025, 5, 2), 0, 0, 120) - 1), date(2025, 5, 1));
  // Before 1970 the days are floored, not truncated.
  EXPECT_EQ(*study_date_at(zone, 4, at(date(1969, 12, 31), 3, 0, 120)), date(1969, 12, 30));

  const StudyTimeContext context = context_at(before + 1, 4);
  EXPECT_EQ(context.today, date(2025, 5, 2));
  EXPECT_EQ(context.today_start, before + 1);
  EXPECT_EQ(context.tomorrow_start, before + 1 + kDay);
  EXPECT_EQ(context.utc_offset_minutes, 120);
  EXPECT_EQ(context.time_zone_id, "Test/Stepped");
  EXPECT_EQ(context.new_day_start_hour, 4u);
}

TEST(StudyDates, OutOfRangeAndZoneFailures) {
  const SteppedZone zone(120);
  for (std::int64_t instant : {INT64_MAX, INT64_MIN, at(date(9999, 12, 31), 23, 0, 0) + 10 * kDay}) {
    auto result = study_date_at(zone, 4, instant);
    ASSERT_FALSE(result) << instant;
    EXPECT_EQ(result.error(), CommandError("invalid_study_calendar_date",
                                           "The requested study calendar date is outside the supported range."));
  }
  SteppedZone failing(0);
  failing.failing_at = 1000;
  auto failed = study_date_at(failing, 4, 1000);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), CommandError("invalid_study_calendar_date", "zone lookup failed"));
}

TEST(StudyDates, DayStartAcrossASyntheticGapAndOverlap) {
  // +60 to +120 at 02:00 local on 30 March: 02:00..03:00 does not exist.
  const std::int64_t spring = at(date(2025, 3, 30), 2, 0, 60);
  const SteppedZone gap(60, 120, spring);
  EXPECT_EQ(*study_day_start_in(gap, 2, date(2025, 3, 30)), spring);
  EXPECT_EQ(*study_day_start_in(gap, 3, date(2025, 3, 30)), spring);  // 03:00 at +120 is the same instant
  EXPECT_EQ(*study_day_start_in(gap, 4, date(2025, 3, 30)), at(date(2025, 3, 30), 4, 0, 120));
  EXPECT_EQ(*study_day_start_in(gap, 1, date(2025, 3, 30)), at(date(2025, 3, 30), 1, 0, 60));
  // +120 to +60 at 03:00 local on 26 October: 02:00..03:00 happens twice; the earlier wins.
  const std::int64_t autumn = at(date(2025, 10, 26), 3, 0, 120);
  const SteppedZone overlap(120, 60, autumn);
  EXPECT_EQ(*study_day_start_in(overlap, 2, date(2025, 10, 26)), at(date(2025, 10, 26), 2, 0, 120));
  EXPECT_EQ(*study_day_start_in(overlap, 4, date(2025, 10, 26)), at(date(2025, 10, 26), 4, 0, 60));
}

TEST(StudyWindows, YearTrailingAdjacentAndOffsets) {
  const std::int64_t now = at(date(2024, 2, 29), 12, 0, 120);
  const StudyTimeContext leap = context_at(now, 4);
  auto year = leap.one_year_window();
  ASSERT_TRUE(year);
  EXPECT_EQ(year->start_date, date(2023, 2, 28));
  EXPECT_EQ(year->start_at, at(date(2023, 2, 28), 4, 0, 120));
  EXPECT_EQ(year->end_at, now + 1);
  EXPECT_EQ(year->end_date, date(2024, 2, 29));

  auto one = leap.trailing_local_dates(1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->start_date, leap.today);
  EXPECT_EQ(one->start_at, leap.today_start);
  for (std::int64_t bad : {0, 3661, -1}) {
    auto refused = leap.trailing_local_dates(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "invalid_study_calendar_date");
  }
  auto week = leap.trailing_local_dates(7);
  ASSERT_TRUE(week);
  EXPECT_EQ(week->start_date, date(2024, 2, 23));
  auto previous = leap.adjacent_previous_window(*week);
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous->start_date, date(2024, 2, 16));
  EXPECT_EQ(previous->end_date, date(2024, 2, 22));
  EXPECT_EQ(previous->start_at, at(date(2024, 2, 16), 4, 0, 120));
  EXPECT_EQ(previous->end_at, week->start_at);

  EXPECT_EQ(*leap.start_after_local_days(0), leap.today_start);
  EXPECT_EQ(*leap.start_after_local_days(-3660), at(date(2014, 2, 21), 4, 0, 120));
  EXPECT_FALSE(leap.start_after_local_days(3661));

  EXPECT_EQ(*leap.resolve_calendar_date(leap.today), now);
  EXPECT_EQ(*leap.resolve_calendar_date(date(2024, 3, 1)), at(date(2024, 3, 1), 4, 0, 120));
  auto past = leap.resolve_calendar_date(date(2024, 2, 28));
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(),
            CommandError("reschedule_date_in_past", "Choose today or a future local calendar date."));

  EXPECT_EQ(*StudyTimeContext::next_month_start(date(2024, 12, 31)), date(2025, 1, 1));
  EXPECT_EQ(*StudyTimeContext::next_month_start(date(2024, 1, 31)), date(2024, 2, 1));
  EXPECT_FALSE(StudyTimeContext::next_month_start(date(9999, 12, 1)));

  // The plain calendar date ignores the new-day hour.
  EXPECT_EQ(*leap.calendar_date_string_for_timestamp(at(date(2024, 3, 1), 1, 0, 120)), "2024-03-01");
}

TEST(StudyDates, ParseAndFormat) {
  EXPECT_EQ(*parse_local_date("2025-03-09"), date(2025, 3, 9));
  EXPECT_EQ(*parse_local_date("2024-02-29"), date(2024, 2, 29));
  for (const char* bad : {"2025-02-30", "09/03/2025", "2025-3-9", "2025-03-09 ", "+025-03-09", "", "2023-02-29"}) {
    auto refused = parse_local_date(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(),
              CommandError("invalid_reschedule_date", "Choose a valid calendar date in YYYY-MM-DD form."));
  }
  EXPECT_EQ(format_local_date(date(987, 1, 2)), "0987-01-02");
  EXPECT_EQ(format_local_date(date(-44, 3, 15)), "-0044-03-15");
}

TEST(StudySql, BuilderTexts) {
  const StudyTimeContext h4 = context_at(at(date(2025, 5, 2), 12, 0, 120), 4);
  EXPECT_EQ(h4.review_study_date_sql("r"),
            "date(((r.reviewed_at + r.utc_offset_minutes * 60000) - 14400000) / 1000, 'unixepoch')");
  EXPECT_EQ(h4.earliest_review_study_date_sql("ra"),
            "date((MIN((ra.reviewed_at + ra.utc_offset_minutes * 60000)) - 14400000) / 1000, 'unixepoch')");

  SqlParameters parameters{std::int64_t{7}};
  EXPECT_EQ(*h4.review_study_dates_sql("r", std::nullopt, std::nullopt, parameters), "1 = 1");
  EXPECT_EQ(parameters.size(), 1u);
  auto both = h4.review_study_dates_sql("r", date(2025, 5, 1), date(2025, 5, 7), parameters);
  ASSERT_TRUE(both);
  EXPECT_EQ(*both,
            "r.review_local_date >= ?2 AND (r.reviewed_at + r.utc_offset_minutes * 60000) >= ?3 AND "
            "r.review_local_date <= ?4 AND (r.reviewed_at + r.utc_offset_minutes * 60000) < ?5");
  const SqlParameters expected{std::int64_t{7}, std::string("2025-05-01"),
                               naive_local_millis(date(2025, 5, 1), 4), std::string("2025-05-08"),
                               naive_local_millis(date(2025, 5, 8), 4)};
  EXPECT_EQ(parameters, expected);
  EXPECT_EQ(naive_local_millis(date(2025, 5, 1), 4), (20209LL * 86400 + 4 * 3600) * 1000);

  const StudyTimeContext h0 = context_at(at(date(2025, 5, 2), 12, 0, 120), 0);
  SqlParameters last_only;
  EXPECT_EQ(*h0.review_study_dates_sql("x", std::nullopt, date(2025, 5, 7), last_only),
            "x.review_local_date <= ?1 AND (x.reviewed_at + x.utc_offset_minutes * 60000) < ?2");
  EXPECT_EQ(last_only, (SqlParameters{std::string("2025-05-07"), naive_local_millis(date(2025, 5, 8), 0)}));
  EXPECT_EQ(h0.review_study_date_sql("r"),
            "date(((r.reviewed_at + r.utc_offset_minutes * 60000) - 0) / 1000, 'unixepoch')");

  SqlParameters period;
  EXPECT_EQ(*h4.review_study_period_sql("r", date(2025, 5, 1), 7, period),
            "((r.reviewed_at + r.utc_offset_minutes * 60000) - ?1) / 604800000");
  EXPECT_EQ(period, (SqlParameters{naive_local_millis(date(2025, 5, 1), 4)}));
  for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-1}, INT64_MAX / 1000}) {
    auto refused = h4.review_study_period_sql("r", date(2025, 5, 1), bad, period);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().code, "invalid_study_calendar_date");
  }
  EXPECT_EQ(period.size(), 1u);
}

// The expressions group real rows as the calendar does, in the database.
TEST(StudySql, ExpressionsGroupRowsByStudyDate) {
  const StudyTimeContext h4 = context_at(at(date(2025, 5, 2), 12, 0, 120), 4);
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->execute("CREATE TABLE r (reviewed_at INTEGER, utc_offset_minutes INTEGER, review_local_date TEXT)"));
  struct Row {
    std::int64_t at;
    std::int32_t offset;
    const char* local_date;
  };
  // 03:59 local on 2 May at +120 belongs to 1 May; 04:00 to 2 May; 02:00 on 8 May to 7 May; a row
  // reviewed at -300 is grouped by its own wall clock.
  const Row rows[] = {{at(date(2025, 5, 2), 3, 59, 120), 120, "2025-05-02"},
                      {at(date(2025, 5, 2), 4, 0, 120), 120, "2025-05-02"},
                      {at(date(2025, 5, 8), 2, 0, 120), 120, "2025-05-08"},
                      {at(date(2025, 5, 8), 4, 0, -300), -300, "2025-05-08"},
                      {at(date(2025, 4, 30), 23, 0, 120), 120, "2025-04-30"}};
  for (const Row& row : rows) {
    auto insert = db->prepare("INSERT INTO r VALUES (?1, ?2, ?3)");
    ASSERT_TRUE(insert && insert->bind_all(row.at, row.offset, row.local_date) && insert->run());
  }
  SqlParameters parameters;
  auto where = h4.review_study_dates_sql("r", date(2025, 5, 1), date(2025, 5, 7), parameters);
  ASSERT_TRUE(where);
  auto select = db->prepare("SELECT group_concat(d, ',') FROM (SELECT " + h4.review_study_date_sql("r") +
                            " AS d FROM r WHERE " + *where + " ORDER BY r.reviewed_at)");
  ASSERT_TRUE(select);
  ASSERT_TRUE(bind_parameters(*select, parameters));
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->text(0), "2025-05-01,2025-05-02,2025-05-07");
}

class Capture : public ::testing::Test {
 protected:
  Result<StudyTimeContext> capture(Clock clock) {
    return lib_.with([&](Connection& c) {
      return StudyTimeContext::capture(c, clock, std::make_shared<SteppedZone>(-300));
    });
  }
  StudyLibrary lib_;
};

TEST_F(Capture, ReadsTheStoredHourTheClockAndTheZone) {
  const std::int64_t now = at(date(2025, 5, 2), 4, 30, -300);
  auto fixed = [now]() -> Expected<std::int64_t, std::string> { return now; };
  auto defaulted = capture(fixed);
  ASSERT_TRUE(defaulted) << defaulted.error();
  EXPECT_EQ(defaulted->new_day_start_hour, 4u);
  EXPECT_EQ(defaulted->today, date(2025, 5, 2));
  EXPECT_EQ(defaulted->utc_offset_minutes, -300);

  lib_.exec("INSERT INTO app_settings (key, value_json, updated_at) VALUES ('newDayStartHour', '5', 0)");
  auto five = capture(fixed);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->new_day_start_hour, 5u);
  EXPECT_EQ(five->today, date(2025, 5, 1));
  EXPECT_EQ(five->today_start, at(date(2025, 5, 1), 5, 0, -300));

  for (const char* bad : {"24", "-1", "4.5", "\"4\""}) {
    lib_.exec(std::string("UPDATE app_settings SET value_json = '") + bad + "' WHERE key = 'newDayStartHour'");
    auto refused = capture(fixed);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), CommandError("invalid_new_day_start_hour",
                                            "The new day must start on a whole hour from 12 a.m. through 11 p.m."));
  }
  lib_.exec("DELETE FROM app_settings WHERE key = 'newDayStartHour'");
  auto broken = capture([]() -> Expected<std::int64_t, std::string> { return unexpected(std::string("no clock")); });
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), CommandError("invalid_system_clock", "no clock"));
}

}  // namespace
}  // namespace varnel::study::scheduling
