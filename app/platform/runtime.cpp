#include "app/platform/runtime.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "app/foundation/clock.hpp"
#include "app/platform/application_id.hpp"

namespace varnel::platform {

LifecycleCoordinator::LifecycleCoordinator(Clock clock)
    : clock_(std::move(clock)) {}

LifecycleSnapshot LifecycleCoordinator::transition(LifecyclePhase phase) {
  LifecycleSnapshot snapshot;
  snapshot.sequence = sequence_.fetch_add(1, std::memory_order_relaxed) + 1;
  snapshot.phase = phase;
  if (clock_) {
    auto now = clock_();
    snapshot.observed_at_utc_millis = now ? *now : 0;
  }
  return snapshot;
}

PlatformRuntime PlatformRuntime::from_parts(std::shared_ptr<const CapabilityProvider> capabilities,
                                            std::shared_ptr<ExternalFilePort> external_files,
                                            std::shared_ptr<const SecureSecretStore> secrets,
                                            Clock clock,
                                            std::shared_ptr<const TimeZoneProvider> time_zone,
                                            std::shared_ptr<const ResourceProbe> resources,
                                            std::shared_ptr<SystemSharePort> share) {
  PlatformRuntime runtime;
  runtime.capabilities = std::move(capabilities);
  runtime.external_files = std::move(external_files);
  runtime.secrets = std::move(secrets);
  runtime.lifecycle = std::make_shared<LifecycleCoordinator>(clock);
  runtime.clock = std::move(clock);
  runtime.time_zone = std::move(time_zone);
  runtime.resources = std::move(resources);
  runtime.share = std::move(share);
  return runtime;
}

PlatformRuntime PlatformRuntime::for_app(const ShellHandle& app) {
  return desktop::runtime(app.application_id);
}

// ---------------------------------------------------------------------------------------------
// The process-wide runtime

namespace {

struct GlobalRuntime {
  std::shared_mutex mutex;
  // Set when a writer's work ended by an exception; the lock then refuses installation and the
  // helpers answer from a temporary runtime.
  std::atomic<bool> poisoned{false};
  PlatformRuntime runtime;
};

GlobalRuntime& global() {
  // Created on first use, with the desktop runtime of the compiled-in identifier.
  static GlobalRuntime* instance = [] {
    auto* g = new GlobalRuntime();
    g->runtime = desktop::runtime(kApplicationId);
    return g;
  }();
  return *instance;
}

template <class Call>
auto with_global_runtime(Call&& call) {
  GlobalRuntime& g = global();
  std::shared_lock lock(g.mutex);
  if (g.poisoned.load(std::memory_order_acquire)) {
    lock.unlock();
    PlatformRuntime temporary = desktop::runtime(kApplicationId);
    return call(temporary);
  }
  return call(g.runtime);
}

}  // namespace

Expected<void, std::string> install_global(PlatformRuntime runtime) {
  GlobalRuntime& g = global();
  PlatformRuntime previous;
  {
    std::unique_lock lock(g.mutex);
    if (g.poisoned.load(std::memory_order_acquire)) {
      return unexpected(std::string(kRuntimeLockUnavailable));
    }
    previous = std::move(g.runtime);
    g.runtime = std::move(runtime);
  }
  // Diagnostics and task times below this layer read the same clock from now on.
  install_utc_clock(now_utc_millis);
  return {};
}

UtcMillis now_utc_millis() {
  return with_global_runtime([](const PlatformRuntime& r) { return r.clock(); });
}

Expected<CalendarDate, std::string> local_date_at(std::int64_t instant_ms) {
  return with_global_runtime(
      [&](const PlatformRuntime& r) { return r.time_zone->local_date_at(instant_ms); });
}

Expected<TimeZoneSnapshot, std::string> time_zone_snapshot(std::int64_t instant_ms) {
  return with_global_runtime(
      [&](const PlatformRuntime& r) { return r.time_zone->snapshot_at(instant_ms); });
}

UtcMillis first_valid_instant(const CalendarDate& date) {
  return with_global_runtime(
      [&](const PlatformRuntime& r) { return r.time_zone->first_valid_instant(date); });
}

ResourceSnapshot resource_snapshot() {
  return with_global_runtime([](const PlatformRuntime& r) { return r.resources->snapshot(); });
}

namespace detail {

void with_global_write_lock(const std::function<void(PlatformRuntime&)>& work) {
  GlobalRuntime& g = global();
  std::unique_lock lock(g.mutex);
  struct PoisonOnUnwind {
    GlobalRuntime& g;
    int exceptions_at_entry = std::uncaught_exceptions();
    ~PoisonOnUnwind() {
      if (std::uncaught_exceptions() > exceptions_at_entry) {
        g.poisoned.store(true, std::memory_order_release);
      }
    }
  } guard{g};
  work(g.runtime);
}

}  // namespace detail

}  // namespace varnel::platform
