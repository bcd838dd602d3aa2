#include "app/platform/study_zone.hpp"

#include <gtest/gtest.h>

#include "app/platform/time_zone.hpp"

namespace varnel::platform {
namespace {

using namespace std::chrono;
using study::scheduling::LocalDate;
using study::scheduling::StudyTimeContext;
using study::scheduling::study_date_at;
using study::scheduling::study_day_start_in;

constexpr std::int64_t kMinute = 60'000;

std::shared_ptr<PlatformStudyZone> zone(const std::string& name) {
  auto rules = time::ZoneRules::named(name);
  EXPECT_TRUE(rules.has_value()) << name;
  return std::make_shared<PlatformStudyZone>(
      std::make_shared<time::NamedTimeZoneProvider>(rules ? *rules : time::ZoneRules::utc(), name));
}

constexpr LocalDate date(int y, unsigned m, unsigned d) { return LocalDate{year(y), month(m), day(d)}; }

// The UTC instant of a local wall-clock time at the given offset.
std::int64_t local(LocalDate d, int hour, int minute, int offset_minutes) {
  return sys_days(d).time_since_epoch().count() * 86'400'000LL + (hour * 60 + minute - offset_minutes) * kMinute;
}

TEST(StudyZone, DayStartsAroundTransitions) {
  struct Case {
    const char* zone;
    unsigned hour;
    LocalDate date;
    std::int64_t expected;
    const char* what;
  };
  const Case cases[] = {
      // 02:00 is skipped in New York on 10 March 2024: the day starts at the jump, 03:00 EDT.
      {"America/New_York", 2, date(2024, 3, 10), local(date(2024, 3, 10), 3, 0, -240), "gap at H"},
      {"America/New_York", 4, date(2024, 3, 10), local(date(2024, 3, 10), 4, 0, -240), "after the gap"},
      {"America/New_York", 1, date(2024, 3, 10), local(date(2024, 3, 10), 1, 0, -300), "before the gap"},
      // 01:00 happens twice on 3 November 2024: the earlier, in EDT.
      {"America/New_York", 1, date(2024, 11, 3), local(date(2024, 11, 3), 1, 0, -240), "repeated H"},
      {"America/New_York", 2, date(2024, 11, 3), local(date(2024, 11, 3), 2, 0, -300), "after the repeat"},
      {"Europe/London", 1, date(2024, 3, 31), local(date(2024, 3, 31), 2, 0, 60), "gap at H, London"},
      {"Europe/London", 1, date(2024, 10, 27), local(date(2024, 10, 27), 1, 0, 60), "repeated H, London"},
      // Lord Howe moves by thirty minutes: 02:00 to 02:30 on 6 October 2024.
      {"Australia/Lord_Howe", 2, date(2024, 10, 6), local(date(2024, 10, 6), 2, 30, 660), "half-hour gap"},
      {"Australia/Lord_Howe", 3, date(2024, 10, 6), local(date(2024, 10, 6), 3, 0, 660), "after it"},
      // ... and back from 02:00 to 01:30 on 7 April 2024: 02:00 then happens once, at +10:30.
      {"Australia/Lord_Howe", 2, date(2024, 4, 7), local(date(2024, 4, 7), 2, 0, 630), "half-hour repeat"},
      {"Australia/Lord_Howe", 1, date(2024, 4, 7), local(date(2024, 4, 7), 1, 0, 660), "before it"},
      // Hour 0 in Havana, where midnight is skipped in March and repeated in November.
      {"America/Havana", 0, date(2024, 3, 10), local(date(2024, 3, 10), 1, 0, -240), "midnight gap"},
      {"America/Havana", 0, date(2024, 11, 3), local(date(2024, 11, 3), 0, 0, -240), "midnight repeat"},
      {"America/Havana", 0, date(2024, 6, 1), local(date(2024, 6, 1), 0, 0, -240), "ordinary midnight"},
  };
  for (const Case& c : cases) {
    const auto z = zone(c.zone);
    auto start = study_day_start_in(*z, c.hour, c.date);
    ASSERT_TRUE(start) << c.what << ": " << start.error();
    EXPECT_EQ(*start, c.expected) << c.zone << " " << c.what;
    // The start belongs to its own study date, and the instant before it to the date before.
    EXPECT_EQ(*study_date_at(*z, c.hour, *start), c.date) << c.what;
    EXPECT_EQ(*study_date_at(*z, c.hour, *start - 1), LocalDate(sys_days(c.date) - days(1))) << c.what;
  }
}

TEST(StudyZone, CaptureOnAShortAndALongDay) {
  // The study day of 9 March 2024 in New York under H = 4 is 23 hours long; the next is 24.
  auto short_day = StudyTimeContext::at(local(date(2024, 3, 10), 12, 0, -240), 4, zone("America/New_York"));
  ASSERT_TRUE(short_day) << short_day.error();
  EXPECT_EQ(short_day->tomorrow_start - short_day->today_start, 24 * 60 * kMinute);
  auto before = StudyTimeContext::at(local(date(2024, 3, 9), 12, 0, -300), 4, zone("America/New_York"));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->tomorrow_start - before->today_start, 23 * 60 * kMinute);
  EXPECT_EQ(before->utc_offset_minutes, -300);
  EXPECT_EQ(short_day->utc_offset_minutes, -240);
  EXPECT_EQ(short_day->time_zone_id, "America/New_York");

  // Lord Howe's autumn day under H = 2 is 24 and a half hours long.
  auto lord_howe = StudyTimeContext::at(local(date(2024, 4, 6), 12, 0, 660), 2, zone("Australia/Lord_Howe"));
  ASSERT_TRUE(lord_howe);
  EXPECT_EQ(lord_howe->tomorrow_start - lord_howe->today_start, (24 * 60 + 30) * kMinute);
  EXPECT_EQ(lord_howe->utc_offset_minutes, 660);

  // The plain calendar date keeps the midnight boundary.
  EXPECT_EQ(*short_day->calendar_date_string_for_timestamp(local(date(2024, 3, 11), 1, 0, -240)), "2024-03-11");
}

}  // namespace
}  // namespace varnel::platform
