#include "app/platform/time_zone.hpp"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

#include <date/date.h>
#include <date/tz.h>

namespace varnel::platform::time {

namespace {

constexpr std::size_t kMaxZoneIdentifierBytes = 128;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::string_view kRulesUnreadable = "The local time-zone rules could not be read.";

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

const date::sys_days& min_day() {
  static const date::sys_days day{date::year{kMinYear} / date::January / 1};
  return day;
}
const date::sys_days& max_day() {
  static const date::sys_days day{date::year{kMaxYear} / date::December / 31};
  return day;
}

bool day_in_range(std::int64_t days) {
  return days >= min_day().time_since_epoch().count() &&
         days <= max_day().time_since_epoch().count();
}

CalendarDate to_calendar_date(std::int64_t days) {
  const date::year_month_day ymd{date::sys_days{date::days{days}}};
  return CalendarDate{static_cast<std::int32_t>(int(ymd.year())),
                      static_cast<std::uint32_t>(unsigned(ymd.month())),
                      static_cast<std::uint32_t>(unsigned(ymd.day()))};
}

bool is_zone_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.' || c == '/' || c == '_';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string> read_link(const char* path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path, buffer, sizeof buffer);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<std::string> read_small_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[1024];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > 4096) return std::nullopt;  // not a zone name
  }
  return text;
}

std::optional<std::string> after_last_zoneinfo(std::string_view path) {
  constexpr std::string_view kMarker = "/zoneinfo/";
  const auto at = path.rfind(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(path.substr(at + kMarker.size()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Zone names

std::optional<std::string> normalize_zone_identifier(std::string_view raw) {
  std::string_view text = trim(raw);
  while (!text.empty() && text.front() == ':') text.remove_prefix(1);
  if (text.empty() || text.size() > kMaxZoneIdentifierBytes) return std::nullopt;
  if (text.front() == '/') return std::nullopt;
  for (char c : text) {
    if (!is_zone_char(c)) return std::nullopt;
  }
  return std::string(text);
}

std::string resolve_zone_name(const std::optional<std::string>& tz_variable,
                              const std::optional<std::string>& localtime_link_target,
                              const std::optional<std::string>& timezone_file) {
  if (tz_variable) {
    if (auto name = normalize_zone_identifier(*tz_variable)) return *name;
  }
  if (localtime_link_target) {
    if (auto tail = after_last_zoneinfo(*localtime_link_target)) {
      if (auto name = normalize_zone_identifier(*tail)) return *name;
    }
  }
  if (timezone_file) {
    if (auto name = normalize_zone_identifier(*timezone_file)) return *name;
  }
  return "unknown";
}

std::string system_zone_name() {
  std::optional<std::string> tz;
  if (const char* value = std::getenv("TZ")) tz = std::string(value);
  return resolve_zone_name(tz, read_link("/etc/localtime"), read_small_file("/etc/timezone"));
}

// ---------------------------------------------------------------------------------------------
// Zone rules

// How one local date-time maps to instants.
struct LocalResolution {
  enum class Kind { Unique, Ambiguous, Nonexistent } kind = Kind::Nonexistent;
  std::int64_t earliest_seconds = 0;  // the (earlier) instant, when there is one
};

struct ZoneRules::Impl {
  enum class Kind { Named, CLibrary, Utc };
  Kind kind = Kind::Utc;
  const date::time_zone* zone = nullptr;  // for Named

  // Offset east of UTC in seconds; nothing when the rules cannot answer.
  std::optional<std::int64_t> offset_at(std::int64_t seconds) const {
    switch (kind) {
      case Kind::Utc:
        return 0;
      case Kind::Named:
        // The date library reports unreadable zone data by exceptions.
        try {
          return static_cast<std::int64_t>(
              zone->get_info(date::sys_seconds{std::chrono::seconds{seconds}}).offset.count());
        } catch (const std::exception&) {
          return std::nullopt;
        }
      case Kind::CLibrary: {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm fields{};
        ::tzset();
        if (::localtime_r(&t, &fields) == nullptr) return std::nullopt;
        return static_cast<std::int64_t>(fields.tm_gmtoff);
      }
    }
    return std::nullopt;
  }

  std::optional<LocalResolution> resolve(std::int64_t local_seconds) const {
    if (kind == Kind::Named) {
      try {
        const date::local_info info =
            zone->get_info(date::local_seconds{std::chrono::seconds{local_seconds}});
        switch (info.result) {
          case date::local_info::unique:
            return LocalResolution{LocalResolution::Kind::Unique,
                                   local_seconds - info.first.offset.count()};
          case date::local_info::ambiguous:
            return LocalResolution{LocalResolution::Kind::Ambiguous,
                                   std::min(local_seconds - info.first.offset.count(),
                                            local_seconds - info.second.offset.count())};
          case date::local_info::nonexistent:
            return LocalResolution{LocalResolution::Kind::Nonexistent, 0};
        }
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    // Rules known only as offsets: a local time is valid under an offset o when the instant
    // local - o has that offset. The offsets a day before and after cover every zone whose
    // transitions are more than a day apart.
    const auto before = offset_at(local_seconds - kSecondsPerDay);
    const auto after = offset_at(local_seconds + kSecondsPerDay);
    if (!before || !after) return std::nullopt;
    std::optional<std::int64_t> first, second;
    for (std::int64_t candidate : {*before, *after}) {
      const std::int64_t instant = local_seconds - candidate;
      const auto actual = offset_at(instant);
      if (!actual) return std::nullopt;
      if (*actual != candidate) continue;
      if (!first) {
        first = instant;
      } else if (*first != instant) {
        second = instant;
      }
    }
    if (!first) return LocalResolution{LocalResolution::Kind::Nonexistent, 0};
    if (!second) return LocalResolution{LocalResolution::Kind::Unique, *first};
    return LocalResolution{LocalResolution::Kind::Ambiguous, std::min(*first, *second)};
  }
};

ZoneRules::ZoneRules(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

std::optional<ZoneRules> ZoneRules::named(std::string_view name) {
  // The date library reports an unknown zone by an exception.
  try {
    const date::time_zone* zone = date::locate_zone(name);
    return ZoneRules(std::make_shared<const Impl>(Impl{Impl::Kind::Named, zone}));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

ZoneRules ZoneRules::utc() {
  static const ZoneRules rules(std::make_shared<const Impl>(Impl{Impl::Kind::Utc, nullptr}));
  return rules;
}

namespace {
ZoneRules::Impl c_library_rules() { return ZoneRules::Impl{ZoneRules::Impl::Kind::CLibrary, nullptr}; }
}  // namespace

ZoneRules ZoneRules::system() {
  if (const char* value = std::getenv("TZ")) {
    std::string_view text = value;
    if (!text.empty() && text.front() == ':') text.remove_prefix(1);
    if (text.empty()) return utc();
    if (text.front() == '/') {
      if (auto tail = after_last_zoneinfo(text)) {
        if (auto rules = named(*tail)) return *rules;
      }
    } else if (auto rules = named(text)) {
      return *rules;
    }
    // A POSIX rule ("EST5EDT,M3.2.0,M11.1.0") or a zone file outside the database: the C
    // library reads it as it does for every other program.
    return ZoneRules(std::make_shared<const Impl>(c_library_rules()));
  }
  try {
    return ZoneRules(std::make_shared<const Impl>(Impl{Impl::Kind::Named, date::current_zone()}));
  } catch (const std::exception&) {
    // /etc/localtime is not a link into the zone database: the C library still reads it.
    return ZoneRules(std::make_shared<const Impl>(c_library_rules()));
  }
}

Expected<std::int64_t, std::string> ZoneRules::offset_seconds_at(std::int64_t instant_ms) const {
  const std::int64_t seconds = floor_div(instant_ms, 1000);
  if (!day_in_range(floor_div(seconds, kSecondsPerDay))) {
    return unexpected(std::string(kDateOutOfRange));
  }
  const auto offset = impl_->offset_at(seconds);
  if (!offset) return unexpected(std::string(kRulesUnreadable));
  return *offset;
}

Expected<TimeZoneSnapshot, std::string> ZoneRules::snapshot_at(std::int64_t instant_ms,
                                                               std::string zone_id) const {
  auto offset = VARNEL_TRY(offset_seconds_at(instant_ms));
  return TimeZoneSnapshot{std::move(zone_id), static_cast<std::int32_t>(floor_div(offset, 60))};
}

Expected<CalendarDate, std::string> ZoneRules::local_date_at(std::int64_t instant_ms) const {
  auto offset = VARNEL_TRY(offset_seconds_at(instant_ms));
  const std::int64_t local_seconds = floor_div(instant_ms, 1000) + offset;
  const std::int64_t days = floor_div(local_seconds, kSecondsPerDay);
  if (!day_in_range(days)) return unexpected(std::string(kDateOutOfRange));
  return to_calendar_date(days);
}

Expected<std::int64_t, std::string> ZoneRules::first_valid_instant(const CalendarDate& date) const {
  const date::year_month_day ymd{date::year{date.year}, date::month{date.month},
                                 date::day{date.day}};
  if (date.year < kMinYear || date.year > kMaxYear || !ymd.ok()) {
    return unexpected(std::string(kDateOutOfRange));
  }
  const std::int64_t midnight = date::sys_days{ymd}.time_since_epoch().count() * kSecondsPerDay;
  // On ordinary days local midnight exists and the first second answers.
  for (std::int64_t s = 0; s < kSecondsPerDay; ++s) {
    const auto resolution = impl_->resolve(midnight + s);
    if (!resolution) return unexpected(std::string(kRulesUnreadable));
    if (resolution->kind == LocalResolution::Kind::Nonexistent) continue;  // in a skipped hour
    return resolution->earliest_seconds * 1000;
  }
  return unexpected(std::string(kNoValidInstant));
}

Expected<CalendarDate, std::string> utc_date_at(std::int64_t instant_ms) {
  const std::int64_t days = floor_div(floor_div(instant_ms, 1000), kSecondsPerDay);
  if (!day_in_range(days)) return unexpected(std::string(kDateOutOfRange));
  return to_calendar_date(days);
}

// ---------------------------------------------------------------------------------------------

NamedTimeZoneProvider::NamedTimeZoneProvider(ZoneRules rules, std::string zone_id)
    : rules_(std::move(rules)), zone_id_(std::move(zone_id)) {}

Expected<TimeZoneSnapshot, std::string> NamedTimeZoneProvider::snapshot_at(
    std::int64_t instant_ms) const {
  return rules_.snapshot_at(instant_ms, zone_id_);
}

Expected<CalendarDate, std::string> NamedTimeZoneProvider::local_date_at(
    std::int64_t instant_ms) const {
  return rules_.local_date_at(instant_ms);
}

UtcMillis NamedTimeZoneProvider::first_valid_instant(const CalendarDate& date) const {
  return rules_.first_valid_instant(date);
}

}  // namespace varnel::platform::time
