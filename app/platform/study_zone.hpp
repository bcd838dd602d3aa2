#pragma once

// The study calendar's view of a time zone, over a platform time-zone port: the runtime's (the
// zone of the machine) or a named zone's rules.

#include <memory>

#include "app/platform/ports.hpp"
#include "study/scheduling/study_calendar.hpp"

namespace varnel::platform {

class PlatformStudyZone final : public study::scheduling::StudyZoneResolver {
 public:
  explicit PlatformStudyZone(std::shared_ptr<const TimeZoneProvider> provider);

  Expected<study::scheduling::StudyZoneSnapshot, std::string> snapshot_at(std::int64_t instant) const override;
  Expected<study::scheduling::LocalDate, std::string> local_date_at(std::int64_t instant) const override;
  Expected<std::int64_t, std::string> first_valid_instant(study::scheduling::LocalDate date) const override;

 private:
  std::shared_ptr<const TimeZoneProvider> provider_;
};

}  // namespace varnel::platform
