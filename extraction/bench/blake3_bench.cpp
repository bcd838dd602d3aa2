// BLAKE3 throughput: the library's file hashing beside `b3sum --num-threads 1` on the same
// 100 MB file (in the page cache for both). b3sum runs as a process per iteration, as a caller
// would run it; its start-up is part of its figure. The interleaved benchmark alternates the
// two and reports the ratio (ours over b3sum's throughput), which holds on a noisy machine.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_bytes.hpp"
#include "zembra/hash/blake3.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSize = 100 * 1000 * 1000;

struct Data {
  fs::path dir;
  fs::path file;
  std::vector<std::uint8_t> bytes;

  Data() : bytes(zembra::test_data::pseudo_random_bytes(kSize)) {
    dir = fs::temp_directory_path() / ("zembra_blake3_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    file = dir / "data.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), kSize);
  }
  ~Data() { fs::remove_all(dir); }
};

const Data& data() {
  static const Data instance;
  return instance;
}

// Runs b3sum on the file and returns the hexadecimal digest it prints (empty on failure).
std::string run_b3sum(const fs::path& file) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::string path = file.string();
  char arg0[] = "b3sum", arg1[] = "--num-threads", arg2[] = "1", arg3[] = "--no-names";
  char* argv[] = {arg0, arg1, arg2, arg3, path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "b3sum", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  ::close(pipe_fds[0]);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string ours(const fs::path& file) {
  auto digest = zembra::hash::blake3_file(file);
  return digest.ok() ? zembra::hash::to_hex(*digest) : std::string();
}

void BM_Blake3File_Zembra(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(ours(d.file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Blake3File_Zembra)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blake3File_B3sum(benchmark::State& state) {
  const Data& d = data();
  const std::string expected = ours(d.file);
  for (auto _ : state) {
    if (run_b3sum(d.file) != expected) {
      state.SkipWithError("b3sum failed or printed another digest");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Blake3File_B3sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The in-memory one-shot digest, without any file reading.
void BM_Blake3Memory_Zembra(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(zembra::hash::blake3(d.bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Blake3Memory_Zembra)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both on the same file in alternation; counters give each one's MB/s and the ratio.
void BM_Blake3File_ZembraOverB3sum(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Data& d = data();
  const std::string expected = ours(d.file);
  double ours_seconds = 0, peer_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const std::string a = ours(d.file);
    const auto t1 = Clock::now();
    const std::string b = run_b3sum(d.file);
    const auto t2 = Clock::now();
    if (a != expected || b != expected) {
      state.SkipWithError("the digests differ");
      break;
    }
    ours_seconds += std::chrono::duration<double>(t1 - t0).count();
    peer_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double megabytes = static_cast<double>(state.iterations()) * kSize / 1e6;
  if (ours_seconds > 0 && peer_seconds > 0) {
    state.counters["zembra_MBps"] = megabytes / ours_seconds;
    state.counters["b3sum_MBps"] = megabytes / peer_seconds;
    state.counters["ratio"] = peer_seconds / ours_seconds;
  }
}
BENCHMARK(BM_Blake3File_ZembraOverB3sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
