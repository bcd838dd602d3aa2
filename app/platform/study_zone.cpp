#include "app/platform/study_zone.hpp"

namespace varnel::platform {

namespace scheduling = study::scheduling;

PlatformStudyZone::PlatformStudyZone(std::shared_ptr<const TimeZoneProvider> provider)
    : provider_(std::move(provider)) {}

Expected<scheduling::StudyZoneSnapshot, std::string> PlatformStudyZone::snapshot_at(std::int64_t instant) const {
  auto snapshot = VARNEL_TRY(provider_->snapshot_at(instant));
  return scheduling::StudyZoneSnapshot{std::move(snapshot.zone_id), snapshot.offset_minutes};
}

Expected<scheduling::LocalDate, std::string> PlatformStudyZone::local_date_at(std::int64_t instant) const {
  auto date = VARNEL_TRY(provider_->local_date_at(instant));
  return scheduling::LocalDate{std::chrono::year(date.year), std::chrono::month(date.month),
                               std::chrono::day(date.day)};
}

Expected<std::int64_t, std::string> PlatformStudyZone::first_valid_instant(scheduling::LocalDate date) const {
  const CalendarDate platform_date{static_cast<std::int32_t>(static_cast<int>(date.year())),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())};
  return provider_->first_valid_instant(platform_date);
}

}  // namespace varnel::platform
