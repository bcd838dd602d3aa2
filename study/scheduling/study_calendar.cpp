#include "study/scheduling/study_calendar.hpp"

#include <cstdio>
#include <limits>

#include "app/foundation/json.hpp"

namespace varnel::study::scheduling {
namespace {

namespace sqlite = library::sqlite;
using namespace std::chrono;

constexpr std::int64_t kMillisPerDay = 86'400'000;
constexpr std::int64_t kMillisPerHour = 3'600'000;
constexpr std::int64_t kMillisPerMinute = 60'000;
constexpr std::int64_t kProbeMillis = 54'000'000;  // fifteen hours
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

const std::int64_t kFirstDay = sys_days(year(kEarliestStudyYear) / January / 1).time_since_epoch().count();
const std::int64_t kLastDay = sys_days(year(kLatestStudyYear) / December / 31).time_since_epoch().count();

CommandError out_of_range() {
  return {"invalid_study_calendar_date", "The requested study calendar date is outside the supported range."};
}
CommandError zone_failure(std::string message) { return {"invalid_study_calendar_date", std::move(message)}; }

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
  return out;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t day_number(LocalDate date) { return sys_days(date).time_since_epoch().count(); }

Result<LocalDate> date_from_day_number(std::int64_t day) {
  if (day < kFirstDay || day > kLastDay) return fail(out_of_range());
  return LocalDate(sys_days(days(static_cast<int>(day))));
}

bool in_study_range(LocalDate date) {
  return date.ok() && static_cast<int>(date.year()) >= kEarliestStudyYear &&
         static_cast<int>(date.year()) <= kLatestStudyYear;
}

Result<LocalDate> add_days(LocalDate date, std::int64_t n) {
  if (!in_study_range(date) || n > kLastDay - kFirstDay || n < kFirstDay - kLastDay) return fail(out_of_range());
  return date_from_day_number(day_number(date) + n);
}

std::string local_wall_clock(std::string_view alias) {
  const std::string a(alias);
  return "(" + a + ".reviewed_at + " + a + ".utc_offset_minutes * 60000)";
}

std::int64_t hour_millis(std::uint32_t hour) { return static_cast<std::int64_t>(hour) * kMillisPerHour; }

std::string placeholder(const SqlParameters& parameters) { return "?" + std::to_string(parameters.size()); }

Result<std::uint32_t> read_new_day_hour(sqlite::Connection& connection) {
  const CommandError invalid{"invalid_new_day_start_hour",
                             "The new day must start on a whole hour from 12 a.m. through 11 p.m."};
  auto statement = VARNEL_TRY(connection.prepare("SELECT value_json FROM app_settings WHERE key = 'newDayStartHour'"));
  auto row = VARNEL_TRY(statement.step());
  if (!row) return kDefaultNewDayStartHour;
  auto text = VARNEL_TRY(statement.text(0));
  auto value = json::parse_strict(text);
  if (!value || !value->is_number_integer()) return fail(invalid);
  const std::int64_t hour = value->get<std::int64_t>();
  if (hour < 0 || hour > 23) return fail(invalid);
  return static_cast<std::uint32_t>(hour);
}

}  // namespace

std::string format_local_date(LocalDate date) {
  const int y = static_cast<int>(date.year());
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%04d-%02u-%02u", y < 0 ? "-" : "", y < 0 ? -y : y,
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buffer;
}

Result<LocalDate> parse_local_date(std::string_view text) {
  const CommandError invalid{"invalid_reschedule_date", "Choose a valid calendar date in YYYY-MM-DD form."};
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return fail(invalid);
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < lengths[i]; ++k) {
      const char c = text[starts[i] + k];
      if (c < '0' || c > '9') return fail(invalid);
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  const LocalDate date{year(parts[0]), month(static_cast<unsigned>(parts[1])), day(static_cast<unsigned>(parts[2]))};
  if (!date.ok()) return fail(invalid);
  return date;
}

std::int64_t naive_local_millis(LocalDate date, std::uint32_t hour) {
  return (day_number(date) * 86'400 + static_cast<std::int64_t>(hour) * 3'600) * 1000;
}

Result<std::int32_t> zone_offset_minutes_at(const StudyZoneResolver& zone, std::int64_t instant) {
  auto offset = zone.offset_minutes_at(instant);
  if (!offset) return fail(zone_failure(offset.error()));
  return *offset;
}

Result<LocalDate> study_date_at(const StudyZoneResolver& zone, std::uint32_t new_day_hour, std::int64_t instant) {
  if (new_day_hour == 0) {
    auto date = zone.local_date_at(instant);
    if (!date) return fail(zone_failure(date.error()));
    if (!in_study_range(*date)) return fail(out_of_range());
    return *date;
  }
  auto offset = VARNEL_TRY(zone_offset_minutes_at(zone, instant));
  std::int64_t local = 0;
  std::int64_t shifted = 0;
  if (__builtin_add_overflow(instant, static_cast<std::int64_t>(offset) * kMillisPerMinute, &local) ||
      __builtin_sub_overflow(local, hour_millis(new_day_hour), &shifted)) {
    return fail(out_of_range());
  }
  return date_from_day_number(floor_div(shifted, kMillisPerDay));
}

Result<std::int64_t> study_day_start_in(const StudyZoneResolver& zone, std::uint32_t new_day_hour, LocalDate date) {
  if (!in_study_range(date)) return fail(out_of_range());
  if (new_day_hour == 0) {
    auto first = zone.first_valid_instant(date);
    if (!first) return fail(zone_failure(first.error()));
    return *first;
  }
  const std::int64_t c = naive_local_millis(date, new_day_hour);
  auto offset = [&zone](std::int64_t instant) { return zone_offset_minutes_at(zone, instant); };
  auto e = VARNEL_TRY(offset(saturating_add(c, -kProbeMillis)));
  auto g = VARNEL_TRY(offset(saturating_add(c, kProbeMillis)));
  std::int64_t l = saturating_add(c, -static_cast<std::int64_t>(e) * kMillisPerMinute);
  std::int64_t w = saturating_add(c, -static_cast<std::int64_t>(g) * kMillisPerMinute);
  auto o = VARNEL_TRY(offset(l));
  auto p = VARNEL_TRY(offset(w));
  if (p == g) return (o == e && w >= l) ? l : w;
  if (o == e) return l;
  // H:00 falls into a gap: the day starts at the transition that skips it.
  if (w >= l) return fail(zone_failure("That study date has no valid start in the current time zone."));
  while (l - w > 1) {
    const std::int64_t mid = w + (l - w) / 2;
    auto at_mid = VARNEL_TRY(offset(mid));
    if (at_mid != e) {
      l = mid;
    } else {
      w = mid;
    }
  }
  return l;
}

sqlite::SqlResult<void> bind_parameters(sqlite::Statement& statement, const SqlParameters& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    auto bound = std::visit([&](const auto& value) { return statement.bind(static_cast<int>(i + 1), value); },
                            parameters[i]);
    if (!bound) return bound;
  }
  return {};
}

Result<StudyTimeContext> StudyTimeContext::capture(sqlite::Connection& connection, const Clock& clock,
                                                   std::shared_ptr<const StudyZoneResolver> zone) {
  const auto hour = VARNEL_TRY(read_new_day_hour(connection));
  const std::int64_t now = VARNEL_TRY(read_clock(clock));
  return at(now, hour, std::move(zone));
}

Result<StudyTimeContext> StudyTimeContext::at(std::int64_t now, std::uint32_t new_day_hour,
                                              std::shared_ptr<const StudyZoneResolver> zone) {
  if (new_day_hour > 23) {
    return fail("invalid_new_day_start_hour", "The new day must start on a whole hour from 12 a.m. through 11 p.m.");
  }
  StudyTimeContext context;
  context.zone_ = std::move(zone);
  context.now = now;
  context.new_day_start_hour = new_day_hour;
  auto today = VARNEL_TRY(study_date_at(*context.zone_, new_day_hour, now));
  context.today = today;
  auto today_start = VARNEL_TRY(study_day_start_in(*context.zone_, new_day_hour, today));
  context.today_start = today_start;
  auto tomorrow = VARNEL_TRY(add_days(today, 1));
  auto tomorrow_start = VARNEL_TRY(study_day_start_in(*context.zone_, new_day_hour, tomorrow));
  context.tomorrow_start = tomorrow_start;
  auto snapshot = context.zone_->snapshot_at(now);
  if (!snapshot) return fail(zone_failure(std::move(snapshot).error()));
  context.time_zone_id = std::move(snapshot->zone_id);
  context.utc_offset_minutes = snapshot->offset_minutes;
  return context;
}

Result<std::int64_t> StudyTimeContext::day_start(LocalDate date) const {
  return study_day_start_in(*zone_, new_day_start_hour, date);
}

Result<StudyWindow> StudyTimeContext::one_year_window() const {
  LocalDate start{today.year() - years(1), today.month(), today.day()};
  while (!start.ok() && static_cast<unsigned>(start.day()) > 1) start = {start.year(), start.month(), start.day() - days(1)};
  if (!in_study_range(start)) return fail(out_of_range());
  auto start_at = VARNEL_TRY(day_start(start));
  return StudyWindow{start_at, saturating_add(now, 1), start, today};
}

Result<StudyWindow> StudyTimeContext::trailing_local_dates(std::int64_t n) const {
  if (n < 1 || n > 3660) return fail(out_of_range());
  auto start = VARNEL_TRY(add_days(today, -(n - 1)));
  auto start_at = VARNEL_TRY(day_start(start));
  return StudyWindow{start_at, saturating_add(now, 1), start, today};
}

Result<StudyWindow> StudyTimeContext::adjacent_previous_window(const StudyWindow& window) const {
  if (!in_study_range(window.start_date) || !in_study_range(window.end_date)) return fail(out_of_range());
  const std::int64_t span = day_number(window.end_date) - day_number(window.start_date);
  auto end = VARNEL_TRY(add_days(window.start_date, -1));
  auto start = VARNEL_TRY(add_days(end, -span));
  auto start_at = VARNEL_TRY(day_start(start));
  auto end_at = VARNEL_TRY(day_start(window.start_date));
  return StudyWindow{start_at, end_at, start, end};
}

Result<std::int64_t> StudyTimeContext::start_after_local_days(std::int64_t n) const {
  if (n < -3660 || n > 3660) return fail(out_of_range());
  auto date = VARNEL_TRY(add_days(today, n));
  return day_start(date);
}

Result<std::int64_t> StudyTimeContext::resolve_calendar_date(LocalDate date) const {
  if (date < today) return fail("reschedule_date_in_past", "Choose today or a future local calendar date.");
  if (date == today) return now;
  return day_start(date);
}

Result<LocalDate> StudyTimeContext::next_month_start(LocalDate date) {
  const year_month next = year_month(date.year(), date.month()) + months(1);
  const LocalDate out{next.year(), next.month(), day(1)};
  if (!in_study_range(out)) return fail(out_of_range());
  return out;
}

Result<std::string> StudyTimeContext::calendar_date_string_for_timestamp(std::int64_t instant) const {
  auto date = zone_->local_date_at(instant);
  if (!date) return fail(zone_failure(date.error()));
  return format_local_date(*date);
}

std::string StudyTimeContext::review_study_date_sql(std::string_view alias) const {
  return "date((" + local_wall_clock(alias) + " - " + std::to_string(hour_millis(new_day_start_hour)) +
         ") / 1000, 'unixepoch')";
}

std::string StudyTimeContext::earliest_review_study_date_sql(std::string_view alias) const {
  return "date((MIN(" + local_wall_clock(alias) + ") - " + std::to_string(hour_millis(new_day_start_hour)) +
         ") / 1000, 'unixepoch')";
}

Result<std::string> StudyTimeContext::review_study_dates_sql(std::string_view alias,
                                                             const std::optional<LocalDate>& first,
                                                             const std::optional<LocalDate>& last,
                                                             SqlParameters& parameters) const {
  if (!first && !last) return std::string("1 = 1");
  const std::string a(alias);
  const std::string local = local_wall_clock(alias);
  std::string sql;
  if (first) {
    if (!in_study_range(*first)) return fail(out_of_range());
    parameters.emplace_back(format_local_date(*first));
    sql += a + ".review_local_date >= " + placeholder(parameters);
    parameters.emplace_back(naive_local_millis(*first, new_day_start_hour));
    sql += " AND " + local + " >= " + placeholder(parameters);
  }
  if (last) {
    auto after = VARNEL_TRY(add_days(*last, 1));
    if (!sql.empty()) sql += " AND ";
    parameters.emplace_back(format_local_date(new_day_start_hour != 0 ? after : *last));
    sql += a + ".review_local_date <= " + placeholder(parameters);
    parameters.emplace_back(naive_local_millis(after, new_day_start_hour));
    sql += " AND " + local + " < " + placeholder(parameters);
  }
  return sql;
}

Result<std::string> StudyTimeContext::review_study_period_sql(std::string_view alias, LocalDate first,
                                                              std::int64_t period_days,
                                                              SqlParameters& parameters) const {
  std::int64_t period = 0;
  if (period_days <= 0 || __builtin_mul_overflow(period_days, kMillisPerDay, &period)) return fail(out_of_range());
  if (!in_study_range(first)) return fail(out_of_range());
  parameters.emplace_back(naive_local_millis(first, new_day_start_hour));
  return "(" + local_wall_clock(alias) + " - " + placeholder(parameters) + ") / " + std::to_string(period);
}

}  // namespace varnel::study::scheduling
