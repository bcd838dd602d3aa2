#pragma once

// PlatformRuntime: the bundle of platform ports, and the process-wide instance that code without
// access to the application state reaches through the global helpers below.
//
// Copying a runtime copies its handles; the ports themselves are shared, so every copy talks to
// the same port objects and the same lifecycle coordinator.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/platform/ports.hpp"

namespace varnel::platform {

enum class LifecyclePhase {
  Starting,
  Foreground,
  Background,
  Suspending,
  Resuming,
  TerminationRequested,
  Terminating,
};
constexpr auto json_enum(json::Tag<LifecyclePhase>) {
  return json::enumeration<LifecyclePhase>("LifecyclePhase",
                                           {"starting", "foreground", "background", "suspending", "resuming",
                                            "termination_requested", "terminating"});
}
inline std::string_view to_string(LifecyclePhase phase) { return json::text_of(phase); }

struct LifecycleSnapshot {
  std::int64_t schema_version = 1;
  std::uint64_t sequence = 0;
  LifecyclePhase phase = LifecyclePhase::Starting;
  std::int64_t observed_at_utc_millis = 0;
};
// The payload of the event "varnel-lifecycle".
constexpr auto json_record(json::Tag<LifecycleSnapshot>) {
  using R = LifecycleSnapshot;
  return json::record<R>("LifecycleSnapshot", json::required("schemaVersion", &R::schema_version),
                         json::required("sequence", &R::sequence), json::required("phase", &R::phase),
                         json::required("observedAtUtcMillis", &R::observed_at_utc_millis));
}

inline constexpr std::string_view kLifecycleEvent = "varnel-lifecycle";

// Numbers lifecycle phase changes. It does not check transitions: any phase may follow any
// phase. "starting" is the implied initial phase, for which no snapshot is made.
class LifecycleCoordinator {
 public:
  explicit LifecycleCoordinator(Clock clock);

  // The next snapshot: sequence numbers start at 1 and are distinct across threads; a failing
  // clock gives observed_at_utc_millis 0. The caller emits the snapshot.
  LifecycleSnapshot transition(LifecyclePhase phase);

 private:
  Clock clock_;
  std::atomic<std::uint64_t> sequence_{0};
};

struct PlatformRuntime {
  std::shared_ptr<const CapabilityProvider> capabilities;
  std::shared_ptr<ExternalFilePort> external_files;
  std::shared_ptr<const SecureSecretStore> secrets;
  std::shared_ptr<LifecycleCoordinator> lifecycle;
  Clock clock;
  std::shared_ptr<const TimeZoneProvider> time_zone;
  std::shared_ptr<const ResourceProbe> resources;
  std::shared_ptr<SystemSharePort> share;

  // Bundles the seven ports with a fresh lifecycle coordinator that shares `clock`.
  static PlatformRuntime from_parts(std::shared_ptr<const CapabilityProvider> capabilities,
                                    std::shared_ptr<ExternalFilePort> external_files,
                                    std::shared_ptr<const SecureSecretStore> secrets,
                                    Clock clock,
                                    std::shared_ptr<const TimeZoneProvider> time_zone,
                                    std::shared_ptr<const ResourceProbe> resources,
                                    std::shared_ptr<SystemSharePort> share);

  // The desktop runtime for the running shell's application identifier.
  static PlatformRuntime for_app(const ShellHandle& app);
};

namespace desktop {
// The desktop runtime: desktop capabilities, external file port, keyring secret store (service
// name = `application_id`), system clock and time zone, resource probe and the unavailable share
// port.
PlatformRuntime runtime(std::string_view application_id);
}  // namespace desktop

inline constexpr std::string_view kRuntimeLockUnavailable =
    "The platform runtime lock is unavailable.";

// Replaces the process-wide runtime. Fails with kRuntimeLockUnavailable when its lock was
// poisoned; the given runtime is then released.
Expected<void, std::string> install_global(PlatformRuntime runtime);

// Global helpers, each forwarding to one port of the process-wide runtime. Before start-up has
// installed a runtime, a desktop runtime for the compiled-in application identifier answers;
// after the lock was poisoned, a temporary desktop runtime does.
UtcMillis now_utc_millis();
Expected<CalendarDate, std::string> local_date_at(std::int64_t instant_ms);
Expected<TimeZoneSnapshot, std::string> time_zone_snapshot(std::int64_t instant_ms);
UtcMillis first_valid_instant(const CalendarDate& date);
ResourceSnapshot resource_snapshot();

namespace detail {
// Runs `work` under the process-wide runtime's write lock. An exception escaping `work` poisons
// the lock, as a panic of the writer would; used to check that the helpers survive that.
void with_global_write_lock(const std::function<void(PlatformRuntime&)>& work);
}  // namespace detail

}  // namespace varnel::platform
