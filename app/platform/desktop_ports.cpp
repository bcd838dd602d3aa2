#include "app/platform/desktop_ports.hpp"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "app/platform/external_files.hpp"
#include "app/platform/runtime.hpp"
#include "app/platform/secret_store.hpp"
#include "app/platform/time_zone.hpp"

namespace varnel::platform {

// ---------------------------------------------------------------------------------------------
// Time zone

Expected<TimeZoneSnapshot, std::string> SystemTimeZoneProvider::snapshot_at(
    std::int64_t instant_ms) const {
  return time::ZoneRules::system().snapshot_at(instant_ms, time::system_zone_name());
}

Expected<CalendarDate, std::string> SystemTimeZoneProvider::local_date_at(
    std::int64_t instant_ms) const {
  return time::ZoneRules::system().local_date_at(instant_ms);
}

UtcMillis SystemTimeZoneProvider::first_valid_instant(const CalendarDate& date) const {
  return time::ZoneRules::system().first_valid_instant(date);
}

// ---------------------------------------------------------------------------------------------
// Resources

namespace {

// A CPU quota of the process's cgroup (v2 "cpu.max"), rounded down, at least 1; nothing when
// unlimited or unreadable.
std::optional<std::uint64_t> cgroup_cpu_quota() {
  std::ifstream cgroup_file("/proc/self/cgroup");
  std::string line;
  std::string group;
  while (std::getline(cgroup_file, line)) {
    if (line.rfind("0::", 0) == 0) {
      group = line.substr(3);
      break;
    }
  }
  if (group.empty()) return std::nullopt;
  // Limits of the process's own group and each parent apply; the tightest wins.
  std::optional<std::uint64_t> tightest;
  std::string path = group;
  while (true) {
    std::ifstream max_file("/sys/fs/cgroup" + (path == "/" ? std::string() : path) + "/cpu.max");
    std::string quota_text;
    std::uint64_t period = 0;
    if (max_file >> quota_text >> period && quota_text != "max" && period > 0) {
      std::uint64_t quota = 0;
      const char* end = quota_text.data() + quota_text.size();
      // An unreadable figure does not limit anything.
      if (auto [ptr, ec] = std::from_chars(quota_text.data(), end, quota);
          ec == std::errc() && ptr == end) {
        const std::uint64_t cpus = std::max<std::uint64_t>(1, quota / period);
        if (!tightest || cpus < *tightest) tightest = cpus;
      }
    }
    if (path == "/" || path.empty()) break;
    const auto slash = path.find_last_of('/');
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  return tightest;
}

std::uint64_t available_parallelism() {
  std::uint64_t cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<std::uint64_t>(CPU_COUNT(&set));
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  if (auto quota = cgroup_cpu_quota(); quota && *quota < cpus) cpus = *quota;
  return cpus == 0 ? 1 : cpus;
}

std::uint64_t mem_available_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  while (meminfo >> key >> value) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") {
      constexpr std::uint64_t kKiB = 1024;
      return value > std::numeric_limits<std::uint64_t>::max() / kKiB
                 ? std::numeric_limits<std::uint64_t>::max()
                 : value * kKiB;
    }
  }
  return 0;
}

}  // namespace

ResourceSnapshot DesktopResourceProbe::snapshot() const {
  ResourceSnapshot snapshot;
  snapshot.logical_cpus = available_parallelism();
  snapshot.available_memory_bytes = mem_available_bytes();
  snapshot.thermal_state = std::nullopt;
  snapshot.low_memory = false;
  snapshot.full_parallelism_allowed = true;
  return snapshot;
}

// ---------------------------------------------------------------------------------------------
// Capabilities

PlatformCapabilitySnapshot DesktopCapabilityProvider::snapshot() const {
  const ServiceCapability available{CapabilityState::Available, std::nullopt, false};
  auto unavailable = [](std::string reason) {
    return ServiceCapability{CapabilityState::Unavailable, std::move(reason), false};
  };
  PlatformCapabilitySnapshot snapshot;
  snapshot.schema_version = 2;
  snapshot.runtime_family = "desktop";
  snapshot.operating_system = "linux";
  snapshot.hardware_back_available = false;
  NativeServiceCapabilities& s = snapshot.services;
  s.window_maximize_restore = available;
  s.window_full_screen = available;
  s.external_file_import = available;
  s.external_file_export = available;
  s.secure_secrets = available;
  s.lifecycle_events = available;
  s.local_time_zone = available;
  s.resource_observation = available;
  s.native_pdf_render = available;
  s.native_pdf_text_rescue = available;
  s.ocr = available;
  s.camera = unavailable("desktop_camera_adapter_not_configured");
  s.qr_scan = unavailable("qr_scanner_not_implemented");
  s.haptics = unavailable("desktop_haptics_not_configured");
  s.system_share = unavailable("system_share_not_implemented");
  s.local_network = available;
  s.background_execution = unavailable("desktop_background_scheduler_not_configured");
  s.browser_sign_in = available;
  s.on_device_speech = available;
  return snapshot;
}

// ---------------------------------------------------------------------------------------------
// Sharing

std::future<Result<void>> UnavailableSystemSharePort::share_file(ShellHandle app,
                                                                 ShareSource source) {
  // Nothing is shared: release the handle and the source at once.
  { [[maybe_unused]] ShellHandle released_app = std::move(app); }
  { [[maybe_unused]] ShareSource released_source = std::move(source); }
  std::promise<Result<void>> promise;
  promise.set_value(fail("system_share_unavailable",
                         "This build does not provide a native system share sheet."));
  return promise.get_future();
}

// ---------------------------------------------------------------------------------------------
// The desktop runtime

namespace desktop {

PlatformRuntime runtime(std::string_view application_id) {
  auto capabilities = std::make_shared<DesktopCapabilityProvider>();
  auto external_files = std::make_shared<DesktopExternalFilePort>();
  auto secrets = std::make_shared<KeyringSecretStore>(std::string(application_id));
  Clock clock = SystemClock{};
  auto time_zone = std::make_shared<SystemTimeZoneProvider>();
  auto resources = std::make_shared<DesktopResourceProbe>();
  auto share = std::make_shared<UnavailableSystemSharePort>();
  return PlatformRuntime::from_parts(std::move(capabilities), std::move(external_files),
                                     std::move(secrets), std::move(clock), std::move(time_zone),
                                     std::move(resources), std::move(share));
}

}  // namespace desktop

}  // namespace varnel::platform
