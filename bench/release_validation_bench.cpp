// Release validation on its own: the once-per-process derivation of the expected schema from
// the scripts, and the validation of a current library that holds 100,000 notes (what every
// opening of the library and every backup check runs before anything else).

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "library/database/database.hpp"
#include "library/database/release_validation.hpp"

namespace {

using varnel::library::Database;
namespace release = varnel::library::release;
namespace sqlite = varnel::library::sqlite;

constexpr int kNotes = 100'000;

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  return made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

// Every expected map and every migration's delta, as the first validation of a process builds
// them (from a fresh copy of the scripts, which keeps its own cells).
void BM_DeriveExpectedSchema(benchmark::State& state) {
  const auto& bundled = release::ReleaseScripts::bundled();
  for (auto _ : state) {
    std::vector<release::ReleaseMigration> migrations(bundled.migrations().begin(),
                                                      bundled.migrations().end());
    release::ReleaseScripts scripts(bundled.baseline_sql(), bundled.baseline_checksum(),
                                    std::move(migrations));
    if (!scripts.expected_objects()) {
      state.SkipWithError(scripts.expected_objects().error().c_str());
      break;
    }
    for (const auto& migration : scripts.migrations()) {
      benchmark::DoNotOptimize(scripts.expected_delta(migration.version));
    }
  }
}
BENCHMARK(BM_DeriveExpectedSchema)->Unit(benchmark::kMillisecond);

std::string fill_notes(const std::filesystem::path& path) {
  auto connection = sqlite::Connection::open(path.string(), SQLITE_OPEN_READWRITE);
  if (!connection) return connection.error().message;
  auto filled = connection->execute(
      "BEGIN IMMEDIATE;"
      "INSERT INTO decks (id, name, created_at, updated_at) "
      "VALUES ('0123456789abcdef0123456789abcdef', 'Cell biology', 0, 0);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kNotes) +
      ") INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, created_at, "
      "updated_at) SELECT printf('%032x', i), '0123456789abcdef0123456789abcdef', "
      "'{\"type\":\"doc\",\"content\":[]}', '{\"type\":\"doc\",\"content\":[]}', "
      "'What does organelle ' || i || ' do in the cell?', 'It makes protein number ' || i, "
      "i, i FROM n;"
      "COMMIT;");
  return filled ? "" : filled.error().message;
}

void BM_ValidateLibraryWith100kNotes(benchmark::State& state) {
  const std::filesystem::path folder = make_temp_folder();
  const auto path = folder / "library.sqlite3";
  std::string problem;
  {
    auto db = Database::open(path);
    if (!db) problem = db.error();
  }
  if (problem.empty()) problem = fill_notes(path);
  auto connection = sqlite::Connection::open(path.string(), SQLITE_OPEN_READONLY);
  if (problem.empty() && !connection) problem = connection.error().message;
  if (problem.empty()) {
    if (auto hardened = connection->harden_for_untrusted_file(); !hardened) {
      problem = hardened.error().message;
    }
  }
  const auto& scripts = release::ReleaseScripts::bundled();
  const auto& payloads = release::PayloadValidators::none();
  // The expected schema is derived once per process, before the first validation is timed.
  if (problem.empty()) {
    if (auto first = release::validate_supported_input(*connection, scripts, payloads); !first) {
      problem = first.error();
    }
  }
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
  } else {
    for (auto _ : state) {
      auto version = release::validate_supported_input(*connection, scripts, payloads);
      if (!version) {
        state.SkipWithError(version.error().c_str());
        break;
      }
      benchmark::DoNotOptimize(*version);
    }
  }
  state.counters["notes"] = kNotes;
  if (connection) connection->close();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ValidateLibraryWith100kNotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
