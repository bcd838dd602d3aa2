// list_decks on the large generated library (400 decks, 200,000 cards), beside its reference:
// one statement that counts every deck's live cards, the least a per-deck count has to read.
// The library is generated once into the build folder and reused by later runs.

#include <cstdio>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include "app/platform/study_zone.hpp"
#include "app/platform/time_zone.hpp"
#include "library/database/database.hpp"
#include "study/decks/decks.hpp"
#include "tools/library_generator/large_library.hpp"

namespace {

using varnel::library::Database;
namespace sqlite = varnel::library::sqlite;

struct Fixture {
  std::optional<Database> database;
  varnel::study::decks::DeckEnvironment env;
  std::string error;
};

const Fixture& fixture() {
  static const Fixture shared = [] {
    Fixture f;
    std::fprintf(stderr, "preparing the large library in %s (generated on the first run)\n", VARNEL_BENCH_DATA_DIR);
    auto path = varnel::tools::cached_large_library(VARNEL_BENCH_DATA_DIR);
    if (!path) {
      f.error = path.error();
      return f;
    }
    auto opened = Database::open(*path);
    if (!opened) {
      f.error = opened.error();
      return f;
    }
    f.database.emplace(std::move(*opened));
    f.env.clock = [] { return varnel::UtcMillis(varnel::tools::kLargeLibraryNow); };
    f.env.zone = std::make_shared<varnel::platform::PlatformStudyZone>(
        std::make_shared<varnel::platform::time::NamedTimeZoneProvider>(varnel::platform::time::ZoneRules::utc(),
                                                                        "UTC"));
    return f;
  }();
  return shared;
}

void BM_ListDecks(benchmark::State& state) {
  const Fixture& f = fixture();
  if (!f.database) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::size_t decks = 0;
  for (auto _ : state) {
    auto listed = varnel::study::decks::list_decks(*f.database, f.env);
    if (!listed) {
      state.SkipWithError(listed.error().message.c_str());
      return;
    }
    decks = listed->size();
    benchmark::DoNotOptimize(listed);
  }
  state.counters["decks"] = static_cast<double>(decks);
}
BENCHMARK(BM_ListDecks)->Unit(benchmark::kMillisecond);

void BM_CardsPerDeckReference(benchmark::State& state) {
  const Fixture& f = fixture();
  if (!f.database) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::size_t decks = 0;
  for (auto _ : state) {
    auto counted = f.database->with_connection([](sqlite::Connection& c) {
      return sqlite::or_database_error(c.query_all<std::string, std::int64_t>(
          "SELECT deck_id, COUNT(*) FROM cards WHERE deleted_at IS NULL GROUP BY deck_id"));
    });
    if (!counted) {
      state.SkipWithError(counted.error().message.c_str());
      return;
    }
    decks = counted->size();
    benchmark::DoNotOptimize(counted);
  }
  state.counters["decks"] = static_cast<double>(decks);
}
BENCHMARK(BM_CardsPerDeckReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
