// Staging a large picked file: the platform port's bounded copy into the transfer area, then
// finalisation (hash, classification, row, rename, flush). Its reference is `sha256sum` of the
// same file in the same run, the cost of reading and hashing the bytes once; the goal is at least
// 0.8 of the reference's throughput.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/platform/app_paths.hpp"
#include "app/platform/external_files.hpp"
#include "app/transfers/kinds.hpp"
#include "app/transfers/picked_files.hpp"
#include "app/transfers/transfer_files.hpp"
#include "library/database/database.hpp"

namespace {

using namespace varnel;

constexpr std::uint64_t kFileBytes = 512ull * 1024 * 1024;

struct Setup {
  std::filesystem::path dir;
  std::filesystem::path source;
  std::unique_ptr<platform::AppPaths> paths;
  std::unique_ptr<library::Database> database;
  std::uint64_t next = 0;

  Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-staging-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    source = dir / "picked.pdf";
    std::ofstream out(source, std::ios::binary);
    std::string block(1024 * 1024, '\0');
    std::uint64_t state = 88172645463325252ull;
    for (std::uint64_t written = 0; written < kFileBytes; written += block.size()) {
      for (char& c : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state);
      }
      if (written == 0) block.replace(0, 5, "%PDF-");
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.close();
    paths = std::make_unique<platform::AppPaths>(*platform::AppPaths::create(dir / "library"));
    database = std::make_unique<library::Database>(std::move(*library::Database::open(paths->database_file())));
  }
  ~Setup() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_StagePickedFile(benchmark::State& state) {
  Setup& s = setup();
  const Clock clock = [] { return utc_now_millis(); };
  for (auto _ : state) {
    const std::string id = transfers::file_operation_id("bench", s.next++);
    auto destination = transfers::pick_destination(*s.paths, id, transfers::ExternalImportPurpose::PdfDocument);
    auto copied = platform::external_files::copy_bounded(s.source, destination->path, destination->max_bytes);
    if (!copied) {
      state.SkipWithError("copy failed");
      break;
    }
    auto staged = transfers::finalize_acquired_import(*s.database, *s.paths, clock, id,
                                                      transfers::ExternalImportPurpose::PdfDocument,
                                                      {"picked.pdf", std::nullopt, *copied});
    if (!staged) {
      state.SkipWithError(staged.error().message.c_str());
      break;
    }
    state.PauseTiming();
    (void)transfers::remove_file(s.paths->root(), transfers::import_relative_path(id, "pdf"));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_StagePickedFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Sha256sumReference(benchmark::State& state) {
  Setup& s = setup();
  const std::string command = "sha256sum '" + s.source.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("sha256sum failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Sha256sumReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
