#pragma once

// The learner's study calendar. A study day begins at a whole hour of local time (the new-day
// hour, 0 to 23, default 4), so a review at 02:00 still counts for the day before. A command
// captures one StudyTimeContext at its start and hands it down: one clock reading, one UTC
// offset and one new-day hour for the whole command.
//
// The zone is reached through StudyZoneResolver, which the application implements over the
// platform's time-zone rules. The SQL builders write expressions that group stored reviews by
// study date inside the database, from the local wall-clock time each review kept.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/expected.hpp"
#include "library/database/sqlite.hpp"

namespace varnel::study::scheduling {

using LocalDate = std::chrono::year_month_day;

// Study dates run from year -9999 through 9999, like the platform's calendar.
inline constexpr int kEarliestStudyYear = -9999;
inline constexpr int kLatestStudyYear = 9999;
inline constexpr std::uint32_t kDefaultNewDayStartHour = 4;

// The zone's identifier and offset at one instant.
struct StudyZoneSnapshot {
  std::string zone_id;  // only stored and shown
  std::int32_t offset_minutes = 0;  // east of UTC
};

// The time zone as the study calendar sees it. Failures carry the platform's message.
class StudyZoneResolver {
 public:
  virtual ~StudyZoneResolver() = default;
  virtual Expected<StudyZoneSnapshot, std::string> snapshot_at(std::int64_t instant) const = 0;
  // The plain local calendar date of the instant.
  virtual Expected<LocalDate, std::string> local_date_at(std::int64_t instant) const = 0;
  // The first instant whose local date is `date` (its midnight, or the end of a gap over it).
  virtual Expected<std::int64_t, std::string> first_valid_instant(LocalDate date) const = 0;
  // Offset east of UTC in minutes at the instant.
  virtual Expected<std::int32_t, std::string> offset_minutes_at(std::int64_t instant) const {
    return VARNEL_TRY(snapshot_at(instant)).offset_minutes;
  }
};

// "YYYY-MM-DD" (a negative year carries its sign).
std::string format_local_date(LocalDate date);
// Exactly "YYYY-MM-DD" naming a real date; else "invalid_reschedule_date".
Result<LocalDate> parse_local_date(std::string_view text);

// The offset at the instant; a failure is "invalid_study_calendar_date" with the zone's message.
Result<std::int32_t> zone_offset_minutes_at(const StudyZoneResolver& zone, std::int64_t instant);
// The study date of an instant under the new-day hour.
Result<LocalDate> study_date_at(const StudyZoneResolver& zone, std::uint32_t new_day_hour, std::int64_t instant);
// The first instant of a study date: H:00 local time, the end of a gap that swallows it, or the
// earlier of two H:00s.
Result<std::int64_t> study_day_start_in(const StudyZoneResolver& zone, std::uint32_t new_day_hour, LocalDate date);

// (days since 1970-01-01 × 86,400 + hour × 3,600) × 1000: a local wall-clock time written as if
// it were UTC, for comparison with a review's reviewed_at + utc_offset_minutes × 60,000.
std::int64_t naive_local_millis(LocalDate date, std::uint32_t hour);

// A span of study dates: [start_at, end_at) with the inclusive dates.
struct StudyWindow {
  std::int64_t start_at = 0;
  std::int64_t end_at = 0;
  LocalDate start_date;
  LocalDate end_date;

  bool operator==(const StudyWindow&) const = default;
};

// A value bound to a positional parameter of a built statement.
using SqlParameter = std::variant<std::int64_t, std::string>;
using SqlParameters = std::vector<SqlParameter>;

// Binds every parameter to ?1, ?2, ... in order.
library::sqlite::SqlResult<void> bind_parameters(library::sqlite::Statement& statement,
                                                 const SqlParameters& parameters);

class StudyTimeContext {
 public:
  // Reads the new-day hour from the settings, then the clock, then the zone at that instant.
  static Result<StudyTimeContext> capture(library::sqlite::Connection& connection, const Clock& clock,
                                          std::shared_ptr<const StudyZoneResolver> zone);
  // The same from values already read (the hour unchecked beyond 0..23).
  static Result<StudyTimeContext> at(std::int64_t now, std::uint32_t new_day_hour,
                                     std::shared_ptr<const StudyZoneResolver> zone);

  std::string time_zone_id;
  std::int64_t now = 0;
  std::int64_t today_start = 0;
  std::int64_t tomorrow_start = 0;
  LocalDate today;
  std::int32_t utc_offset_minutes = 0;
  std::uint32_t new_day_start_hour = kDefaultNewDayStartHour;

  const StudyZoneResolver& zone() const { return *zone_; }

  // The first instant of a study date under this context's hour.
  Result<std::int64_t> day_start(LocalDate date) const;

  // From the same date a year ago (28 February for 29 February) through now.
  Result<StudyWindow> one_year_window() const;
  // The last `days` study dates, today included (1 to 3660).
  Result<StudyWindow> trailing_local_dates(std::int64_t days) const;
  // The window of as many dates that ends where `window` begins.
  Result<StudyWindow> adjacent_previous_window(const StudyWindow& window) const;
  // The first instant of today + days (-3660 to 3660).
  Result<std::int64_t> start_after_local_days(std::int64_t days) const;
  // Today is now, a later date its first instant, an earlier one "reschedule_date_in_past".
  Result<std::int64_t> resolve_calendar_date(LocalDate date) const;
  // The first day of the month after `date`'s.
  static Result<LocalDate> next_month_start(LocalDate date);
  // The plain local calendar date of an instant (midnight boundary), "YYYY-MM-DD".
  Result<std::string> calendar_date_string_for_timestamp(std::int64_t instant) const;

  // SQL over a table alias with reviewed_at and utc_offset_minutes (and review_local_date).
  std::string review_study_date_sql(std::string_view alias) const;
  std::string earliest_review_study_date_sql(std::string_view alias) const;
  Result<std::string> review_study_dates_sql(std::string_view alias, const std::optional<LocalDate>& first,
                                             const std::optional<LocalDate>& last, SqlParameters& parameters) const;
  Result<std::string> review_study_period_sql(std::string_view alias, LocalDate first, std::int64_t period_days,
                                              SqlParameters& parameters) const;

 private:
  std::shared_ptr<const StudyZoneResolver> zone_;
};

}  // namespace varnel::study::scheduling
