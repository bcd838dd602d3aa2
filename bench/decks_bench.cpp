// list_decks on the large generated library (400 decks, 200,000 cards), beside its reference:
// one statement that counts every deck's live cards, the least a per-deck count has to read.
// The library is generated once into the build folder and reused by later runs.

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
    auto opened = varnel::tools::open_cached_large_library(VARNEL_BENCH_DATA_DIR);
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

// Runs `count` (the number of decks it read, or a failure) once per iteration.
template <class Count>
void measure(benchmark::State& state, Count&& count) {
  const Fixture& f = fixture();
  if (!f.database) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::size_t decks = 0;
  for (auto _ : state) {
    varnel::Result<std::size_t> counted = count(f);
    if (!counted) {
      state.SkipWithError(counted.error().message.c_str());
      return;
    }
    decks = *counted;
  }
  state.counters["decks"] = static_cast<double>(decks);
}

void BM_ListDecks(benchmark::State& state) {
  measure(state, [](const Fixture& f) -> varnel::Result<std::size_t> {
    auto listed = varnel::study::decks::list_decks(*f.database, f.env);
    if (!listed) return varnel::fail(listed.error());
    benchmark::DoNotOptimize(listed);
    return listed->size();
  });
}
BENCHMARK(BM_ListDecks)->Unit(benchmark::kMillisecond);

void BM_CardsPerDeckReference(benchmark::State& state) {
  measure(state, [](const Fixture& f) {
    return f.database->with_connection([](sqlite::Connection& c) -> varnel::Result<std::size_t> {
      auto rows = VARNEL_TRY(c.query_all<std::string, std::int64_t>(
          "SELECT deck_id, COUNT(*) FROM cards WHERE deleted_at IS NULL GROUP BY deck_id"));
      benchmark::DoNotOptimize(rows);
      return rows.size();
    });
  });
}
BENCHMARK(BM_CardsPerDeckReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
