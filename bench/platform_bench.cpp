// Platform costs that callers rely on: finding the start of a local day (one rules query on an
// ordinary day, about 3,600 when the day starts inside a skipped hour), answering an asset range
// from a large file (only the range is read), and streaming a bounded copy.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "app/platform/asset_protocol.hpp"
#include "app/platform/external_files.hpp"
#include "app/platform/time_zone.hpp"

namespace {

namespace fs = std::filesystem;
using namespace varnel::platform;

fs::path temp_folder() {
  std::string pattern = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

void write_file(const fs::path& path, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, 'x');
  for (std::size_t written = 0; written < size; written += block.size()) {
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  }
}

void BM_FirstValidInstantOrdinaryDay(benchmark::State& state) {
  const auto rules = time::ZoneRules::named("America/New_York");
  for (auto _ : state) benchmark::DoNotOptimize(rules->first_valid_instant({2024, 6, 1}));
}
BENCHMARK(BM_FirstValidInstantOrdinaryDay);

void BM_FirstValidInstantDayStartingInAGap(benchmark::State& state) {
  const auto rules = time::ZoneRules::named("America/Havana");
  for (auto _ : state) benchmark::DoNotOptimize(rules->first_valid_instant({2024, 3, 10}));
}
BENCHMARK(BM_FirstValidInstantDayStartingInAGap)->Unit(benchmark::kMicrosecond);

void BM_LocalDateAt(benchmark::State& state) {
  const auto rules = time::ZoneRules::named("Asia/Kolkata");
  std::int64_t instant = 1'704'133'800'000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rules->local_date_at(instant));
    instant += 3'600'000;
  }
}
BENCHMARK(BM_LocalDateAt);

class AssetFiles {
 public:
  static constexpr std::uint64_t kSize = 256ull * 1024 * 1024;
  AssetFiles() : root_(temp_folder()) { write_file(root_ / "assets/images/big.mp4", kSize); }
  ~AssetFiles() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

asset_protocol::Response ask(const fs::path& root, std::optional<std::string> range) {
  const asset_protocol::Request request{"main", "GET", "varnel-asset://localhost/" + std::string(32, 'b'),
                                        std::move(range)};
  return asset_protocol::respond(request, root, [](std::string_view) {
    return varnel::Result<std::optional<asset_protocol::AssetLocation>>(asset_protocol::AssetLocation{
        "video/mp4", static_cast<std::int64_t>(AssetFiles::kSize), "assets/images/big.mp4"});
  });
}

// A 2 MiB range from the middle of a 256 MiB file: cost and body size stay those of the range.
void BM_AssetRangeOfLargeFile(benchmark::State& state) {
  AssetFiles files;
  for (auto _ : state) {
    auto answer = ask(files.root(), std::string("bytes=134217728-"));
    benchmark::DoNotOptimize(answer.bytes().data());
    state.counters["body_bytes"] = static_cast<double>(answer.bytes().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(asset_protocol::kMaxRangeBytes));
}
BENCHMARK(BM_AssetRangeOfLargeFile)->Unit(benchmark::kMicrosecond);

// The whole-file answer opens a stream; nothing is read until the web view pulls it.
void BM_AssetWholeFileAnswer(benchmark::State& state) {
  AssetFiles files;
  for (auto _ : state) {
    auto answer = ask(files.root(), std::nullopt);
    benchmark::DoNotOptimize(&answer);
    state.counters["body_bytes_in_memory"] = static_cast<double>(answer.bytes().size());
  }
}
BENCHMARK(BM_AssetWholeFileAnswer)->Unit(benchmark::kMicrosecond);

void BM_CopyBounded64MiB(benchmark::State& state) {
  const fs::path root = temp_folder();
  constexpr std::size_t kSize = 64 * 1024 * 1024;
  write_file(root / "source.bin", kSize);
  for (auto _ : state) {
    auto copied = external_files::copy_bounded(root / "source.bin", root / "copy.bin", kSize);
    benchmark::DoNotOptimize(copied);
    state.PauseTiming();
    fs::remove(root / "copy.bin");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
  fs::remove_all(root);
}
BENCHMARK(BM_CopyBounded64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
