#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zembra/core/config/concurrency.hpp"
#include "zembra/log.hpp"

namespace zembra::core::config {
namespace {

namespace fs = std::filesystem;

// A folder of fake control-group files, removed again at the end.
class FakeCgroup {
 public:
  FakeCgroup() {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("zembra-cgroup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(root_ / "cpu");
  }
  ~FakeCgroup() { fs::remove_all(root_); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(ThreadBudget, ReadsTheQuotaFromVersion2ThenVersion1Files) {
  struct Row {
    const char* name;
    const char* cpu_max;     // nullptr: no file
    const char* v1_quota;
    const char* v1_period;
    std::optional<std::uint64_t> cores;
  };
  const Row rows[] = {
      {"v2 1.5 cores round up", "150000 100000\n", nullptr, nullptr, 2},
      {"v2 half a core is one", "50000 100000\n", nullptr, nullptr, 1},
      {"v2 whole cores", "400000 100000", nullptr, nullptr, 4},
      {"v2 max falls through to v1", "max 100000\n", "300000\n", "100000\n", 3},
      {"v2 max, no v1 files", "max 100000\n", nullptr, nullptr, std::nullopt},
      {"v2 one token", "150000\n", "200000", "100000", 2},
      {"v2 not numbers", "abc def\n", nullptr, nullptr, std::nullopt},
      {"v2 zero quota", "0 100000\n", nullptr, nullptr, std::nullopt},
      {"v2 negative period", "100000 -5\n", nullptr, nullptr, std::nullopt},
      {"v1 only", nullptr, " 250000 \n", "100000\n", 3},
      {"v1 unlimited", nullptr, "-1\n", "100000\n", std::nullopt},
      {"v1 zero period", nullptr, "100000\n", "0\n", std::nullopt},
      {"v1 quota unreadable text", nullptr, "lots\n", "100000\n", std::nullopt},
      {"v1 period missing", nullptr, "100000\n", nullptr, std::nullopt},
      {"nothing", nullptr, nullptr, nullptr, std::nullopt},
      {"huge quota saturates", "1e30 1\n", nullptr, nullptr, UINT64_MAX},
  };
  for (const Row& row : rows) {
    FakeCgroup cgroup;
    if (row.cpu_max) cgroup.write("cpu.max", row.cpu_max);
    if (row.v1_quota) cgroup.write("cpu/cpu.cfs_quota_us", row.v1_quota);
    if (row.v1_period) cgroup.write("cpu/cpu.cfs_period_us", row.v1_period);
    EXPECT_EQ(read_cgroup_cpu_quota_cores(cgroup.root()), row.cores) << row.name;
  }
}

std::mutex warnings_mutex;
std::vector<std::string> warnings;

class ThreadBudgetResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    warnings.clear();
    log::set_receiver([](log::Level level, std::string_view message, const std::vector<log::Field>& fields) {
      const bool ours = !fields.empty() && fields[0].second == "zembra::core::config::concurrency";
      if (level != log::Level::Warn || !ours) return;
      std::lock_guard lock(warnings_mutex);
      warnings.emplace_back(message);
    });
  }
  void TearDown() override { log::set_receiver({}); }
};

TEST_F(ThreadBudgetResolution, ConfiguredMaximumThenQuotaThenCappedCpuCount) {
  struct Row {
    const char* name;
    std::optional<std::uint64_t> max_threads;
    const char* cpu_max;
    std::uint64_t cpus;
    std::uint64_t budget;
  };
  const Row rows[] = {
      {"max_threads 0 is raised to 1", 0, nullptr, 4, 1},
      {"max_threads beats the CPU count", 64, nullptr, 4, 64},
      {"max_threads beats the quota", 3, "100000 100000", 16, 3},
      {"quota below the CPU count", std::nullopt, "200000 100000", 16, 2},
      {"quota above the CPU count", std::nullopt, "3200000 100000", 16, 16},
      {"no quota, few CPUs", std::nullopt, nullptr, 6, 6},
      {"no quota, exactly the cap", std::nullopt, nullptr, 8, 8},
      {"no CPUs counted", std::nullopt, nullptr, 0, 1},
      {"quota but no CPUs counted", std::nullopt, "200000 100000", 0, 1},
  };
  for (const Row& row : rows) {
    FakeCgroup cgroup;
    if (row.cpu_max) cgroup.write("cpu.max", row.cpu_max);
    ThreadBudgetResolver resolver(cgroup.root(), [cpus = row.cpus] { return cpus; });
    std::optional<ConcurrencyConfig> concurrency;
    if (row.max_threads) concurrency = ConcurrencyConfig{row.max_threads};
    EXPECT_EQ(resolver.resolve(concurrency), row.budget) << row.name;
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(ThreadBudgetResolution, CappingWarnsOnceAndTheQuotaIsReadOnce) {
  FakeCgroup cgroup;
  ThreadBudgetResolver resolver(cgroup.root(), [] { return std::uint64_t{16}; });
  EXPECT_EQ(resolver.resolve(std::nullopt), 8u);
  EXPECT_EQ(resolver.resolve(ConcurrencyConfig{}), 8u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "detected 16 CPU cores but no `max_threads` is configured and no cgroup CPU quota was found; capping the "
            "thread budget at 8 (min(cpu_cores, 8)). Set `ConcurrencyConfig::max_threads` above 8 to use the "
            "remaining cores.");

  // A quota written after the first resolution is not seen.
  cgroup.write("cpu.max", "200000 100000");
  EXPECT_EQ(resolver.resolve(std::nullopt), 8u);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(ThreadBudget, ProcessWideResolutionIsAtLeastOne) {
  EXPECT_GE(resolve_thread_budget(std::nullopt), 1u);
  EXPECT_EQ(resolve_thread_budget(ConcurrencyConfig{5}), 5u);
  EXPECT_GE(available_cpu_count(), 1u);
}

}  // namespace
}  // namespace zembra::core::config
