#include "zembra/core/config/concurrency.hpp"

#include <sched.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zembra/log.hpp"

namespace zembra::core::config {
namespace {


std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text;
  char buffer[256];
  // Control-group files are a line long; a longer file is not one of them.
  file.read(buffer, sizeof buffer);
  text.assign(buffer, static_cast<std::size_t>(file.gcount()));
  if (file.gcount() == sizeof buffer) return std::nullopt;
  return text;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The whole token as a number, or nothing.
std::optional<double> parse_number(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size() || token.empty()) return std::nullopt;
  return value;
}

std::uint64_t whole_cores(double quota, double period) {
  const double cores = std::max(std::ceil(quota / period), 1.0);
  if (cores >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(cores);
}

std::optional<std::uint64_t> read_version2(const std::filesystem::path& root) {
  const auto text = read_small_file(root / "cpu.max");
  if (!text) return std::nullopt;
  std::vector<std::string_view> tokens;
  std::string_view rest = *text;
  while (true) {
    rest = trim(rest);
    if (rest.empty()) break;
    std::size_t end = 0;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    tokens.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (tokens.size() < 2 || tokens[0] == "max") return std::nullopt;
  const auto quota = parse_number(tokens[0]);
  const auto period = parse_number(tokens[1]);
  if (!quota || !period || !(*quota > 0) || !(*period > 0)) return std::nullopt;
  return whole_cores(*quota, *period);
}

}  // namespace

std::optional<std::uint64_t> read_cgroup_cpu_quota_cores(const std::filesystem::path& root) {
  if (auto cores = read_version2(root)) return cores;
  const auto quota_text = read_small_file(root / "cpu" / "cpu.cfs_quota_us");
  if (!quota_text) return std::nullopt;
  const auto quota = parse_number(trim(*quota_text));
  if (!quota) return std::nullopt;
  const auto period_text = read_small_file(root / "cpu" / "cpu.cfs_period_us");
  if (!period_text) return std::nullopt;
  const auto period = parse_number(trim(*period_text));
  if (!period) return std::nullopt;
  // An unlimited version 1 quota is -1.
  if (!(*quota > 0) || !(*period > 0)) return std::nullopt;
  return whole_cores(*quota, *period);
}

std::uint64_t available_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::uint64_t>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

ThreadBudgetResolver::ThreadBudgetResolver(std::filesystem::path cgroup_root,
                                           std::function<std::uint64_t()> cpu_count)
    : cgroup_root_(std::move(cgroup_root)), cpu_count_(std::move(cpu_count)) {}

std::optional<std::uint64_t> ThreadBudgetResolver::quota() {
  std::call_once(quota_once_, [&] { quota_ = read_cgroup_cpu_quota_cores(cgroup_root_); });
  return quota_;
}

void ThreadBudgetResolver::warn_default_cap_once(std::uint64_t cpus) {
  if (cap_warned_.exchange(true, std::memory_order_acq_rel)) return;
  const std::string cap = std::to_string(kDefaultThreadCap);
  log::emit(log::Level::Warn,
            "detected " + std::to_string(cpus) +
                " CPU cores but no `max_threads` is configured and no cgroup CPU quota was found; capping the "
                "thread budget at " +
                cap + " (min(cpu_cores, " + cap + ")). Set `ConcurrencyConfig::max_threads` above " + cap +
                " to use the remaining cores.",
            {{"target", "zembra::core::config::concurrency"}});
}

std::uint64_t ThreadBudgetResolver::resolve(const std::optional<ConcurrencyConfig>& concurrency) {
  const std::uint64_t cpus = cpu_count_();
  const std::optional<std::uint64_t> cores = quota();
  if (concurrency && concurrency->max_threads) return std::max<std::uint64_t>(*concurrency->max_threads, 1);
  if (cpus == 0) return 1;
  if (cores) return std::min(cpus, std::max<std::uint64_t>(*cores, 1));
  if (cpus > kDefaultThreadCap) warn_default_cap_once(cpus);
  return std::min(cpus, kDefaultThreadCap);
}

std::uint64_t resolve_thread_budget(const std::optional<ConcurrencyConfig>& concurrency) {
  static ThreadBudgetResolver resolver("/sys/fs/cgroup", available_cpu_count);
  return resolver.resolve(concurrency);
}

}  // namespace zembra::core::config
