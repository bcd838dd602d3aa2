#pragma once

// The worker thread budget: the configured maximum when set, else the control group's processor
// quota (cgroup version 2, then version 1) capped by the CPU count, else the CPU count capped at 8.
// The quota is read once per resolver; the process-wide resolver reads the real control-group
// files under /sys/fs/cgroup, tests build resolvers over folders of fake files.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "zembra/codec/record.hpp"

namespace zembra::core::config {

struct ConcurrencyConfig {
  std::optional<std::uint64_t> max_threads;  // absent: derive the budget

  bool operator==(const ConcurrencyConfig&) const = default;
};

// The budget when neither a maximum nor a quota is known.
inline constexpr std::uint64_t kDefaultThreadCap = 8;

// The processor quota in whole cores from the control-group files under `root`:
// "cpu.max" ("<quota> <period>", or "max <period>" for none), else "cpu/cpu.cfs_quota_us" and
// "cpu/cpu.cfs_period_us" (a quota of -1 is none). Unreadable or malformed files mean no quota.
// The quota is the ceiling of quota / period, at least 1.
std::optional<std::uint64_t> read_cgroup_cpu_quota_cores(const std::filesystem::path& root);

// The logical CPUs this process may run on.
std::uint64_t available_cpu_count();

class ThreadBudgetResolver {
 public:
  ThreadBudgetResolver(std::filesystem::path cgroup_root, std::function<std::uint64_t()> cpu_count);
  ThreadBudgetResolver(const ThreadBudgetResolver&) = delete;
  ThreadBudgetResolver& operator=(const ThreadBudgetResolver&) = delete;

  // At least 1. Capping a large CPU count at 8 logs one warning per resolver.
  std::uint64_t resolve(const std::optional<ConcurrencyConfig>& concurrency);
  // The quota, read on first use and kept.
  std::optional<std::uint64_t> quota();

 private:
  void warn_default_cap_once(std::uint64_t cpus);

  std::filesystem::path cgroup_root_;
  std::function<std::uint64_t()> cpu_count_;
  std::once_flag quota_once_;
  std::optional<std::uint64_t> quota_;
  std::atomic<bool> cap_warned_{false};
};

// The budget from the process-wide resolver (the real control group and CPU count).
std::uint64_t resolve_thread_budget(const std::optional<ConcurrencyConfig>& concurrency);

}  // namespace zembra::core::config

template <>
inline constexpr auto zembra::codec::record_table<zembra::core::config::ConcurrencyConfig> =
    zembra::codec::record<zembra::core::config::ConcurrencyConfig>(
        "ConcurrencyConfig", field("max_threads", &core::config::ConcurrencyConfig::max_threads))
        .positional_without_skipped();
