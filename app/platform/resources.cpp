#include "app/platform/resources.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/foundation/tasks/document_tasks.hpp"
#include "app/platform/runtime.hpp"

namespace varnel::platform::system_resources {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
// Memory kept back for the rest of the system: a quarter of what is available, and at least
// half of it up to 512 MiB.
constexpr std::uint64_t kReservePercent = 25;
constexpr std::uint64_t kReserveFloorCap = 512ull * 1024 * 1024;

bool is_thermally_limited(const std::optional<std::uint8_t>& state) {
  return state && (*state == 2 || *state == 3);
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kMaxU64 / a) return kMaxU64;
  return a * b;
}

}  // namespace

SystemResourceSnapshot SystemResourceSnapshot::from(const ResourceSnapshot& snapshot) {
  SystemResourceSnapshot out;
  out.logical_cpus = snapshot.logical_cpus;
  out.available_memory_bytes = snapshot.available_memory_bytes;
  out.low_memory = snapshot.low_memory;
  out.thermal_limited = is_thermally_limited(snapshot.thermal_state);
  out.full_parallelism_allowed = snapshot.full_parallelism_allowed;
  return out;
}

SystemResourceSnapshot SystemResourceSnapshot::capture() { return from(resource_snapshot()); }

json::Value SystemResourceSnapshot::to_log_fields() const {
  json::Value out = json::Value::object();
  out["logicalCpus"] = logical_cpus;
  out["availableMemoryBytes"] = available_memory_bytes;
  out["lowMemory"] = low_memory;
  out["thermalLimited"] = thermal_limited;
  return out;
}

std::optional<std::uint64_t> parse_worker_override(std::string_view text) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMaxU64 - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0) return std::nullopt;
  return value;
}

WorkerPlan plan_workers(const ResourceSnapshot& resources, std::uint64_t requested,
                        std::uint64_t per_worker_bytes,
                        const std::optional<std::string>& override_text,
                        std::uint64_t active_document_tasks) {
  const std::optional<std::uint64_t> override_count =
      override_text ? parse_worker_override(*override_text) : std::nullopt;
  const std::uint64_t active = std::max<std::uint64_t>(active_document_tasks, 1);
  const std::uint64_t cpus = std::max<std::uint64_t>(resources.logical_cpus, 1);
  const std::uint64_t cpu_share = std::max<std::uint64_t>(cpus / active, 1);

  const std::uint64_t memory = resources.available_memory_bytes;
  std::uint64_t budget = 0;
  std::optional<std::uint64_t> memory_cap;
  if (memory != 0) {
    const std::uint64_t reserve =
        std::max(saturating_mul(memory, kReservePercent) / 100, std::min(memory / 2, kReserveFloorCap));
    const std::uint64_t usable = reserve > memory ? 0 : memory - reserve;
    budget = usable / active;
    if (per_worker_bytes != 0 && usable >= active) {
      memory_cap = std::max<std::uint64_t>(budget / per_worker_bytes, 1);
    }
  }

  std::uint64_t workers = 0;
  if (requested != 0) {
    workers = std::min(requested, cpu_share);
    if (memory_cap) workers = std::min(workers, *memory_cap);
    if (!resources.full_parallelism_allowed || resources.low_memory ||
        is_thermally_limited(resources.thermal_state)) {
      workers = 1;
    }
  }
  if (override_count) workers = std::min(*override_count, workers);

  return WorkerPlan{cpus, memory, budget, per_worker_bytes, workers};
}

WorkerPlan plan_parallel_workers(std::uint64_t requested, std::uint64_t per_worker_bytes,
                                 std::string_view variable) {
  const ResourceSnapshot resources = resource_snapshot();
  std::optional<std::string> override_text;
  if (const char* value = std::getenv(std::string(variable).c_str())) override_text = value;
  return plan_workers(resources, requested, per_worker_bytes, override_text,
                      tasks::active_document_task_count());
}

}  // namespace varnel::platform::system_resources
