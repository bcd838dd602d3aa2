#include "app/platform/time_zone.hpp"

#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "app/platform/desktop_ports.hpp"
#include "app/platform/runtime.hpp"

namespace varnel::platform::time {
namespace {

// Sets TZ for one test and restores the previous value.
class ScopedTz {
 public:
  explicit ScopedTz(const char* value) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    if (value != nullptr) {
      ::setenv("TZ", value, 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  ~ScopedTz() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }

 private:
  std::optional<std::string> previous_;
};

ZoneRules zone(std::string_view name) {
  auto rules = ZoneRules::named(name);
  EXPECT_TRUE(rules) << name;
  return rules ? *rules : ZoneRules::utc();
}

TEST(ZoneIdentifier, Normalization) {
  struct Case {
    std::string raw;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {":Europe/Berlin", "Europe/Berlin"},
      {"  ::America/New_York\n", "America/New_York"},
      {"Etc/GMT+5", "Etc/GMT+5"},
      {"/usr/share/zoneinfo/Europe/Berlin", std::nullopt},
      {"", std::nullopt},
      {" : ", std::nullopt},
      {"Europe/Berlin x", std::nullopt},
      {"Europe/Zürich", std::nullopt},
      {"Bad\tZone", std::nullopt},
      {std::string(128, 'a'), std::string(128, 'a')},
      {std::string(129, 'a'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_zone_identifier(c.raw), c.expected) << c.raw;
}

TEST(ZoneIdentifier, NameComesFromTheFirstUsableSource) {
  const std::optional<std::string> none;
  EXPECT_EQ(resolve_zone_name(":Europe/Berlin", "/usr/share/zoneinfo/Asia/Tokyo", none),
            "Europe/Berlin");
  // A path in TZ is refused; the link of /etc/localtime names the zone.
  EXPECT_EQ(resolve_zone_name("/usr/share/zoneinfo/Europe/Berlin",
                              "../usr/share/zoneinfo/America/New_York", none),
            "America/New_York");
  EXPECT_EQ(resolve_zone_name(none, "/var/db/timezone/zoneinfo/Asia/Kolkata", "Europe/Paris"),
            "Asia/Kolkata");
  EXPECT_EQ(resolve_zone_name(none, "/etc/some-file", " Australia/Adelaide\n"),
            "Australia/Adelaide");
  EXPECT_EQ(resolve_zone_name(none, none, none), "unknown");
  EXPECT_EQ(resolve_zone_name("bad zone", none, "also bad"), "unknown");
}

TEST(ZoneRules, SpringForwardGapInNewYork) {
  const ZoneRules rules = zone("America/New_York");
  // 01:59:59 EST and 03:00:00 EDT are one second apart.
  EXPECT_EQ(rules.snapshot_at(1710053999000, "America/New_York")->offset_minutes, -300);
  EXPECT_EQ(rules.snapshot_at(1710054000000, "America/New_York")->offset_minutes, -240);
  // Midnight exists on the day of the change: the day starts at 05:00 UTC.
  EXPECT_EQ(*rules.first_valid_instant({2024, 3, 10}), 1710046800000);
  EXPECT_EQ(*rules.first_valid_instant({2024, 3, 11}), 1710129600000);
  EXPECT_EQ(*rules.local_date_at(1710046799999), (CalendarDate{2024, 3, 9}));
  EXPECT_EQ(*rules.local_date_at(1710046800000), (CalendarDate{2024, 3, 10}));
}

TEST(ZoneRules, DayThatStartsInsideAGapBeginsAfterIt) {
  // Havana moves its clocks from 00:00 to 01:00: 2024-03-10 starts at 01:00 CDT.
  const ZoneRules rules = zone("America/Havana");
  EXPECT_EQ(*rules.first_valid_instant({2024, 3, 10}), 1710046800000);
  // On 2024-11-03 midnight happens twice; the earlier one (00:00 CDT) starts the day.
  EXPECT_EQ(*rules.first_valid_instant({2024, 11, 3}), 1730606400000);
}

TEST(ZoneRules, HalfHourOffsets) {
  const ZoneRules kolkata = zone("Asia/Kolkata");
  EXPECT_EQ(kolkata.snapshot_at(1705276800000, "Asia/Kolkata")->offset_minutes, 330);
  EXPECT_EQ(*kolkata.local_date_at(1704133799000), (CalendarDate{2024, 1, 1}));
  EXPECT_EQ(*kolkata.local_date_at(1704133800000), (CalendarDate{2024, 1, 2}));
  EXPECT_EQ(*kolkata.first_valid_instant({2024, 1, 2}), 1704133800000);

  const ZoneRules adelaide = zone("Australia/Adelaide");
  EXPECT_EQ(adelaide.snapshot_at(1705276800000, "")->offset_minutes, 630);  // summer, ACDT
  EXPECT_EQ(adelaide.snapshot_at(1719835200000, "")->offset_minutes, 570);  // winter, ACST

  // -2:30 in Newfoundland summer: -9000 s is -150 minutes.
  const ZoneRules st_johns = zone("America/St_Johns");
  EXPECT_EQ(*st_johns.offset_seconds_at(1719835200000), -9000);
  EXPECT_EQ(st_johns.snapshot_at(1719835200000, "")->offset_minutes, -150);
}

TEST(ZoneRules, CalendarEdges) {
  EXPECT_EQ(*utc_date_at(-1), (CalendarDate{1969, 12, 31}));
  EXPECT_EQ(*utc_date_at(0), (CalendarDate{1970, 1, 1}));
  EXPECT_EQ(utc_date_at(-1)->to_iso_string(), "1969-12-31");

  const ZoneRules rules = zone("Asia/Kolkata");
  EXPECT_EQ(rules.local_date_at(std::numeric_limits<std::int64_t>::max()).error(), kDateOutOfRange);
  EXPECT_EQ(rules.local_date_at(std::numeric_limits<std::int64_t>::min()).error(), kDateOutOfRange);
  EXPECT_EQ(rules.first_valid_instant({2024, 2, 30}).error(), kDateOutOfRange);
  EXPECT_EQ(rules.first_valid_instant({10000, 1, 1}).error(), kDateOutOfRange);
  EXPECT_EQ(*rules.first_valid_instant({2024, 2, 29}), 1709145000000);
}

TEST(SystemTimeZone, FollowsTheTzVariable) {
  const SystemTimeZoneProvider provider;
  {
    ScopedTz tz(":Asia/Kolkata");
    const auto snapshot = provider.snapshot_at(1705276800000);
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_EQ(snapshot->zone_id, "Asia/Kolkata");
    EXPECT_EQ(snapshot->offset_minutes, 330);
  }
  {
    ScopedTz tz("America/New_York");
    EXPECT_EQ(provider.snapshot_at(1710054000000)->zone_id, "America/New_York");
    EXPECT_EQ(*provider.first_valid_instant({2024, 3, 10}), 1710046800000);
    EXPECT_EQ(*provider.local_date_at(1710046799999), (CalendarDate{2024, 3, 9}));
  }
  {
    // A path is refused as a name, but its rules still apply.
    ScopedTz tz("/usr/share/zoneinfo/Asia/Kolkata");
    const auto snapshot = provider.snapshot_at(1705276800000);
    EXPECT_EQ(snapshot->offset_minutes, 330);
    const std::string name_with_path = snapshot->zone_id;
    ScopedTz unset(nullptr);
    EXPECT_EQ(name_with_path, system_zone_name());
  }
}

TEST(SystemTimeZone, PosixRuleInTzIsReadByTheCLibrary) {
  const SystemTimeZoneProvider provider;
  // Havana's rule written as a POSIX TZ value: daylight time from 00:00 to 01:00.
  ScopedTz tz("<-05>5<-04>,M3.2.0/0,M11.1.0/1");
  EXPECT_EQ(provider.snapshot_at(1710043200000)->offset_minutes, -300);
  EXPECT_EQ(provider.snapshot_at(1710054000000)->offset_minutes, -240);
  EXPECT_EQ(*provider.first_valid_instant({2024, 3, 10}), 1710046800000);
  EXPECT_EQ(*provider.first_valid_instant({2024, 11, 3}), 1730606400000);
}

TEST(SystemTimeZone, GlobalHelpersAnswerBeforeStartUp) {
  ScopedTz tz("Asia/Kolkata");
  auto date = platform::local_date_at(1704133800000);
  ASSERT_TRUE(date) << date.error();
  EXPECT_EQ(*date, (CalendarDate{2024, 1, 2}));
  EXPECT_EQ(platform::time_zone_snapshot(1704133800000)->offset_minutes, 330);
  EXPECT_EQ(*platform::first_valid_instant({2024, 1, 2}), 1704133800000);
}

}  // namespace
}  // namespace varnel::platform::time
