#include "app/platform/resources.hpp"

#include <gtest/gtest.h>

#include "app/foundation/tasks/document_tasks.hpp"
#include "app/platform/desktop_ports.hpp"

namespace varnel::platform::system_resources {
namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr std::uint64_t kMiB = 1024ull * 1024;

ResourceSnapshot machine(std::uint64_t cpus, std::uint64_t memory) {
  ResourceSnapshot snapshot;
  snapshot.logical_cpus = cpus;
  snapshot.available_memory_bytes = memory;
  return snapshot;
}

TEST(WorkerPlanning, EightCpusSixteenGibTwoTasks) {
  const WorkerPlan plan = plan_workers(machine(8, 16 * kGiB), 100, 96 * kMiB, std::nullopt, 2);
  // reserve 4 GiB, usable 12 GiB, budget 6 GiB per task, memory cap 64, cpu share 4.
  EXPECT_EQ(plan, (WorkerPlan{8, 16 * kGiB, 6 * kGiB, 96 * kMiB, 4}));
}

TEST(WorkerPlanning, OverrideCanOnlyLower) {
  struct Case {
    std::optional<std::string> text;
    std::uint64_t workers;
  };
  const Case cases[] = {
      {"2", 2},     {" +2 ", 2},  {"16", 4}, {"0", 4},  {"-3", 4},
      {"+", 4},     {"-", 4},     {"abc", 4}, {"", 4}, {"1e3", 4},
      {"18446744073709551616", 4},  // one past 2^64-1
      {"18446744073709551615", 4},
      {std::nullopt, 4},
  };
  for (const Case& c : cases) {
    const WorkerPlan plan = plan_workers(machine(8, 16 * kGiB), 100, 96 * kMiB, c.text, 2);
    EXPECT_EQ(plan.workers, c.workers) << (c.text ? *c.text : "<unset>");
  }
}

TEST(WorkerPlanning, Limits) {
  struct Case {
    const char* what;
    ResourceSnapshot resources;
    std::uint64_t requested;
    std::uint64_t per_worker;
    std::uint64_t active;
    std::uint64_t workers;
    std::uint64_t budget;
  };
  ResourceSnapshot hot = machine(8, 16 * kGiB);
  hot.thermal_state = 2;
  ResourceSnapshot warm = machine(8, 16 * kGiB);
  warm.thermal_state = 1;
  ResourceSnapshot low = machine(8, 16 * kGiB);
  low.low_memory = true;
  ResourceSnapshot restricted = machine(8, 16 * kGiB);
  restricted.full_parallelism_allowed = false;
  const Case cases[] = {
      {"nothing requested", machine(8, 16 * kGiB), 0, 96 * kMiB, 1, 0, 12 * kGiB},
      {"unknown memory has no cap", machine(8, 0), 100, 96 * kMiB, 1, 8, 0},
      {"fewer pages than cpus", machine(8, 16 * kGiB), 3, 96 * kMiB, 1, 3, 12 * kGiB},
      {"no active tasks counts as one", machine(8, 16 * kGiB), 100, 96 * kMiB, 0, 8, 12 * kGiB},
      {"more tasks than cpus", machine(2, 16 * kGiB), 100, 96 * kMiB, 5, 1, 12 * kGiB / 5},
      {"zero cpus counts as one", machine(0, 16 * kGiB), 100, 96 * kMiB, 1, 1, 12 * kGiB},
      // 1 GiB: reserve = max(256 MiB, min(512 MiB, 512 MiB)) = 512 MiB; 512/384 -> 1 worker.
      {"memory caps ocr", machine(8, 1 * kGiB), 100, 384 * kMiB, 1, 1, 512 * kMiB},
      // 600 MiB: reserve = max(150, 300) MiB = 300 MiB; usable 300 MiB < 384 MiB -> cap 1.
      {"cap never below one", machine(8, 600 * kMiB), 100, 384 * kMiB, 1, 1, 300 * kMiB},
      {"zero per-worker bytes has no cap", machine(4, 1 * kGiB), 100, 0, 1, 4, 512 * kMiB},
      {"thermal level 2", hot, 100, 96 * kMiB, 1, 1, 12 * kGiB},
      {"thermal level 1 is fine", warm, 100, 96 * kMiB, 1, 8, 12 * kGiB},
      {"low memory", low, 100, 96 * kMiB, 1, 1, 12 * kGiB},
      {"restricted parallelism", restricted, 100, 96 * kMiB, 1, 1, 12 * kGiB},
      {"tiny memory, usable below active", machine(8, 3), 100, 96 * kMiB, 4, 8 / 4, 0},
  };
  for (const Case& c : cases) {
    const WorkerPlan plan = plan_workers(c.resources, c.requested, c.per_worker, std::nullopt, c.active);
    EXPECT_EQ(plan.workers, c.workers) << c.what;
    EXPECT_EQ(plan.memory_budget_bytes, c.budget) << c.what;
    EXPECT_EQ(plan.per_worker_bytes, c.per_worker) << c.what;
  }
}

TEST(WorkerPlanning, ReadsTheOverrideVariableAndTheProbe) {
  ::setenv("VARNEL_TEST_PLAN_WORKERS", "1", 1);
  const WorkerPlan plan = plan_parallel_workers(100, kPdfTextWorkerBytes, "VARNEL_TEST_PLAN_WORKERS");
  ::unsetenv("VARNEL_TEST_PLAN_WORKERS");
  EXPECT_EQ(plan.workers, 1u);
  EXPECT_GE(plan.logical_cpus, 1u);
  EXPECT_EQ(plan.per_worker_bytes, kPdfTextWorkerBytes);
}

TEST(WorkerPlanning, SharesProcessorsAmongRunningDocumentTasks) {
  tasks::ActivityGate gate;
  tasks::DocumentTaskRegistry registry(gate);
  auto first = registry.reserve_document_task("0123456789abcdef0123456789abcd01");
  auto second = registry.reserve_document_task("0123456789abcdef0123456789abcd02");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  const std::uint64_t cpus = DesktopResourceProbe().snapshot().logical_cpus;
  // The work of a task plans its pool; no per-worker memory figure, so only the processor
  // share limits the plan.
  tasks::CurrentDocumentTaskBinding inside(first->task());
  const WorkerPlan plan = plan_parallel_workers(1000, 0, "VARNEL_TEST_UNSET_WORKER_VARIABLE");
  EXPECT_EQ(plan.workers, std::max<std::uint64_t>(cpus / 2, 1));
}

TEST(ResourceProbe, DesktopFigures) {
  const ResourceSnapshot snapshot = DesktopResourceProbe().snapshot();
  EXPECT_GE(snapshot.logical_cpus, 1u);
  EXPECT_GT(snapshot.available_memory_bytes, 0u);  // Linux reports MemAvailable
  EXPECT_FALSE(snapshot.thermal_state);
  EXPECT_FALSE(snapshot.low_memory);
  EXPECT_TRUE(snapshot.full_parallelism_allowed);

  ResourceSnapshot hot = snapshot;
  hot.thermal_state = 3;
  const SystemResourceSnapshot captured = SystemResourceSnapshot::from(hot);
  EXPECT_TRUE(captured.thermal_limited);
  EXPECT_EQ(captured.logical_cpus, snapshot.logical_cpus);
  EXPECT_EQ(captured.to_log_fields().dump(),
            "{\"logicalCpus\":" + std::to_string(snapshot.logical_cpus) +
                ",\"availableMemoryBytes\":" + std::to_string(snapshot.available_memory_bytes) +
                ",\"lowMemory\":false,\"thermalLimited\":true}");
}

}  // namespace
}  // namespace varnel::platform::system_resources
