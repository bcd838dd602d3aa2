#pragma once

// The desktop implementations of the stateless ports: clock, time zone, resources, capabilities
// and sharing.

#include "app/platform/ports.hpp"

namespace varnel::platform {

// The system wall clock (varnel::system_utc_now_millis), as a Clock.
struct SystemClock {
  UtcMillis now_utc_millis() const { return system_utc_now_millis(); }
  UtcMillis operator()() const { return now_utc_millis(); }
};

// The operating system's local time-zone rules: the zone named by TZ when set, else
// /etc/localtime; resolved on every call, so a changed TZ takes effect at once.
class SystemTimeZoneProvider final : public TimeZoneProvider {
 public:
  Expected<TimeZoneSnapshot, std::string> snapshot_at(std::int64_t instant_ms) const override;
  Expected<CalendarDate, std::string> local_date_at(std::int64_t instant_ms) const override;
  UtcMillis first_valid_instant(const CalendarDate& date) const override;
};

// Processor count (this process's available parallelism) and MemAvailable. Never fails.
class DesktopResourceProbe final : public ResourceProbe {
 public:
  ResourceSnapshot snapshot() const override;
};

// The fixed desktop capability list; it does not probe the host.
class DesktopCapabilityProvider final : public CapabilityProvider {
 public:
  PlatformCapabilitySnapshot snapshot() const override;
};

// The desktop has no system share sheet: every share fails with "system_share_unavailable".
class UnavailableSystemSharePort final : public SystemSharePort {
 public:
  std::future<Result<void>> share_file(ShellHandle app, ShareSource source) override;
};

}  // namespace varnel::platform
