#pragma once

// Resource figures for diagnostics, and the sizing of document worker pools.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/json.hpp"
#include "app/platform/ports.hpp"

namespace varnel::platform::system_resources {

// Per-worker memory of the two pool owners, with their override variables.
inline constexpr std::uint64_t kPdfTextWorkerBytes = 96ull * 1024 * 1024;
inline constexpr std::string_view kPdfTextWorkersVariable = "VARNEL_PDF_TEXT_WORKERS";
inline constexpr std::uint64_t kOcrWorkerBytes = 384ull * 1024 * 1024;
inline constexpr std::string_view kOcrWorkersVariable = "VARNEL_OCR_WORKERS";

// The resource figures logged by document preparation.
struct SystemResourceSnapshot {
  std::uint64_t logical_cpus = 1;
  std::uint64_t available_memory_bytes = 0;
  bool low_memory = false;
  bool thermal_limited = false;
  bool full_parallelism_allowed = true;

  static SystemResourceSnapshot from(const ResourceSnapshot& snapshot);
  // From the process-wide resource probe.
  static SystemResourceSnapshot capture();
  // {"logicalCpus", "availableMemoryBytes", "lowMemory", "thermalLimited"} for diagnostics.
  json::Value to_log_fields() const;
};

struct WorkerPlan {
  std::uint64_t logical_cpus = 1;
  std::uint64_t available_memory_bytes = 0;
  std::uint64_t memory_budget_bytes = 0;  // the usable memory share of one active document task
  std::uint64_t per_worker_bytes = 0;
  std::uint64_t workers = 0;
  bool operator==(const WorkerPlan&) const = default;
};

// The value of a worker-count override variable when it counts: one optional "+" and decimal
// digits (surrounding white space allowed) of a value from 1 to 2^64-1. Anything else counts as
// unset.
std::optional<std::uint64_t> parse_worker_override(std::string_view text);

// Plans a pool from explicit inputs: the resource snapshot, the requested worker count, the
// memory one worker needs, the override variable's text (nothing when unset) and the number of
// document tasks running now. The override can only lower the count.
WorkerPlan plan_workers(const ResourceSnapshot& resources, std::uint64_t requested,
                        std::uint64_t per_worker_bytes,
                        const std::optional<std::string>& override_text,
                        std::uint64_t active_document_tasks);

// Plans a pool from the process-wide resource probe, the override variable named `variable`
// (read from the environment) and the document tasks running at the moment of the call (those
// of the registry of the task whose work calls it, tasks::active_document_task_count).
WorkerPlan plan_parallel_workers(std::uint64_t requested, std::uint64_t per_worker_bytes,
                                 std::string_view variable);

}  // namespace varnel::platform::system_resources
