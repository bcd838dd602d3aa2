#pragma once

// Time-zone rules and calendar arithmetic behind SystemTimeZoneProvider, with the zone rules as
// an explicit value so that they can be used for any named zone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"
#include "app/platform/ports.hpp"

namespace varnel::platform::time {

inline constexpr std::string_view kDateOutOfRange =
    "The requested study calendar date is outside the supported range.";
inline constexpr std::string_view kNoValidInstant =
    "That local calendar date has no valid instant in the current time zone.";

// The supported calendar: years -9999 to 9999.
inline constexpr std::int32_t kMinYear = -9999;
inline constexpr std::int32_t kMaxYear = 9999;

// A zone name as given by TZ, /etc/localtime or /etc/timezone, cleaned: surrounding white space
// and leading ":" removed. Nothing for an empty or over-long (> 128 bytes) value, an absolute
// path, or any character other than ASCII letters, digits and "+-./_".
std::optional<std::string> normalize_zone_identifier(std::string_view raw);

// The zone name reported in snapshots, from the first source that gives a valid name: the TZ
// value, the text after the last "/zoneinfo/" of the /etc/localtime link target, the contents of
// /etc/timezone; otherwise "unknown". Absent sources are passed as nothing.
std::string resolve_zone_name(const std::optional<std::string>& tz_variable,
                              const std::optional<std::string>& localtime_link_target,
                              const std::optional<std::string>& timezone_file);

// The zone name of this system now (TZ, /etc/localtime, /etc/timezone).
std::string system_zone_name();

// The offset rules of one time zone.
class ZoneRules {
 public:
  // The rules of a time-zone database name ("America/New_York"), or nothing when unknown.
  static std::optional<ZoneRules> named(std::string_view name);
  // The rules the operating system applies to this process: TZ when set (a zone name, a path
  // into the zoneinfo folder, or a POSIX rule such as "EST5EDT,M3.2.0,M11.1.0"), else
  // /etc/localtime; UTC when neither can be read.
  static ZoneRules system();
  static ZoneRules utc();

  // Offset east of UTC in seconds at the instant.
  Expected<std::int64_t, std::string> offset_seconds_at(std::int64_t instant_ms) const;
  Expected<TimeZoneSnapshot, std::string> snapshot_at(std::int64_t instant_ms,
                                                      std::string zone_id) const;
  Expected<CalendarDate, std::string> local_date_at(std::int64_t instant_ms) const;
  Expected<std::int64_t, std::string> first_valid_instant(const CalendarDate& date) const;

  struct Impl;

 private:
  explicit ZoneRules(std::shared_ptr<const Impl> impl);
  std::shared_ptr<const Impl> impl_;
};

// The UTC calendar date of an instant (-1 ms is 1969-12-31).
Expected<CalendarDate, std::string> utc_date_at(std::int64_t instant_ms);

// A zone that does not depend on the process environment; for domain code and tests that need
// a named zone regardless of TZ.
class NamedTimeZoneProvider final : public TimeZoneProvider {
 public:
  explicit NamedTimeZoneProvider(ZoneRules rules, std::string zone_id);
  Expected<TimeZoneSnapshot, std::string> snapshot_at(std::int64_t instant_ms) const override;
  Expected<CalendarDate, std::string> local_date_at(std::int64_t instant_ms) const override;
  UtcMillis first_valid_instant(const CalendarDate& date) const override;

 private:
  ZoneRules rules_;
  std::string zone_id_;
};

}  // namespace varnel::platform::time
