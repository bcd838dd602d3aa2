// Inflating a whole package of about 200 MB: our ZIP layer (open, accounting, every entry read in
// chunks) beside `unzip -p` of the same file, run from this program (its process start included).
// The package is generated at start and removed at exit. Compare the two bytes_per_second figures.

#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/zip_writer.hpp"
#include "zembra/cancellation.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/zip/archive.hpp"

namespace {

namespace fs = std::filesystem;

// Word-like text that deflate shrinks to about a third.
std::string text(std::size_t length) {
  std::vector<std::string> words;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int i = 0; i < 8000; ++i) {
    std::string word;
    for (std::uint32_t n = 2 + next() % 9; n > 0; --n) word += static_cast<char>('a' + next() % 26);
    words.push_back(word);
  }
  std::string out;
  out.reserve(length + 16);
  while (out.size() < length) out += words[next() % words.size()] + (next() % 12 == 0 ? ".\n" : " ");
  out.resize(length);
  return out;
}

struct Package {
  fs::path path;
  std::string bytes;
  std::uint64_t inflated = 0;

  Package() {
    path = fs::temp_directory_path() / ("zembra_zip_bench_" + std::to_string(getpid()) + ".zip");
    const std::string part = text(16 << 20);
    const zembra::testing::Member model = zembra::testing::deflated("part", part);
    std::vector<zembra::testing::Member> members;
    for (int i = 0; members.size() * model.compressed.size() < (200u << 20); ++i) {
      zembra::testing::Member member = model;
      member.name = "content/part" + std::to_string(i) + ".xml";
      members.push_back(member);
      inflated += part.size();
    }
    bytes = zembra::testing::build_zip(members);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~Package() { fs::remove(path); }
};

const Package& package() {
  static const Package instance;
  return instance;
}

void Zembra(benchmark::State& state) {
  const Package& p = package();
  zembra::extractors::security::SecurityLimits limits;
  limits.max_archive_size = UINT64_MAX;
  limits.max_compression_ratio = 1000;
  for (auto _ : state) {
    zembra::IterationBudget budget(100'000'000);
    auto archive = zembra::zip::Archive::open(p.bytes, budget);
    if (!archive.ok() || !zembra::extractors::security::ZipBombValidator(limits).validate(*archive).ok()) {
      state.SkipWithError("the package did not open");
      return;
    }
    zembra::zip::InflationBudget inflated(UINT64_MAX);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < archive->size(); ++i) {
      const zembra::Status read = archive->read_chunks(i, {}, inflated, budget, [&](std::string_view piece) {
        seen += piece.size();
        benchmark::DoNotOptimize(piece.data());
        return zembra::Status{};
      });
      if (!read.ok()) {
        state.SkipWithError(read.error().to_string().c_str());
        return;
      }
    }
    if (seen != p.inflated) state.SkipWithError("wrong byte count");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.inflated));
  state.counters["package_MB"] = static_cast<double>(p.bytes.size()) / 1e6;
}
BENCHMARK(Zembra)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnzipPipe(benchmark::State& state) {
  const Package& p = package();
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execlp("unzip", "unzip", "-p", p.path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::vector<char> buffer(1 << 16);
    std::uint64_t seen = 0;
    for (ssize_t n; (n = read(fds[0], buffer.data(), buffer.size())) > 0;) seen += static_cast<std::uint64_t>(n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || seen != p.inflated) {
      state.SkipWithError("unzip -p failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.inflated));
}
BENCHMARK(UnzipPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
