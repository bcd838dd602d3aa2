// Opening the library: creating a fresh one, and reopening a current one that holds 100,000
// notes (which runs the release validation, the foreign-key check and SQLite's integrity check).

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "library/database/database.hpp"

namespace {

using varnel::library::Database;

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  return made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

void BM_OpenFreshLibrary(benchmark::State& state) {
  const std::filesystem::path folder = make_temp_folder();
  int round = 0;
  for (auto _ : state) {
    const auto path = folder / ("library-" + std::to_string(round++) + ".sqlite3");
    auto db = Database::open(path);
    if (!db) {
      state.SkipWithError(db.error().c_str());
      break;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_OpenFreshLibrary)->Unit(benchmark::kMillisecond);

constexpr int kNotes = 100'000;

// Fills a current library with one deck and kNotes basic notes (their search rows come from the
// schema's own triggers).
std::string fill_notes(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return "could not open the library to fill it";
  }
  const std::string sql =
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
      "COMMIT;";
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = rc == SQLITE_OK ? "" : (error != nullptr ? error : "fill failed");
  sqlite3_free(error);
  sqlite3_close_v2(db);
  return message;
}

void BM_ReopenLibraryWith100kNotes(benchmark::State& state) {
  const std::filesystem::path folder = make_temp_folder();
  const auto path = folder / "library.sqlite3";
  std::string problem;
  {
    auto db = Database::open(path);
    if (!db) problem = db.error();
  }
  if (problem.empty()) problem = fill_notes(path);
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
  } else {
    for (auto _ : state) {
      auto db = Database::open(path);
      if (!db) {
        state.SkipWithError(db.error().c_str());
        break;
      }
    }
  }
  state.counters["notes"] = kNotes;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ReopenLibraryWith100kNotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
