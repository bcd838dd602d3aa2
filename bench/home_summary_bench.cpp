// The home summary on the large generated library (200,000 cards, 3,000,000 reviews), beside
// its reference: one statement that counts the studyable due cards of the whole library, cards
// reached from their schedules through the due index. The library is generated once into the
// build folder and reused by later runs.

#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include "app/platform/study_zone.hpp"
#include "app/platform/time_zone.hpp"
#include "app/settings/home_summary.hpp"
#include "library/database/database.hpp"
#include "study/practice/studyability.hpp"
#include "tools/library_generator/large_library.hpp"

namespace {

using varnel::library::Database;
namespace sqlite = varnel::library::sqlite;

struct Fixture {
  std::optional<Database> database;
  std::shared_ptr<const varnel::study::scheduling::StudyZoneResolver> zone;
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
    auto rules = varnel::platform::time::ZoneRules::named("Europe/Berlin");
    f.zone = std::make_shared<varnel::platform::PlatformStudyZone>(
        std::make_shared<varnel::platform::time::NamedTimeZoneProvider>(
            rules ? *rules : varnel::platform::time::ZoneRules::utc(), "Europe/Berlin"));
    return f;
  }();
  return shared;
}

varnel::Expected<std::int64_t, std::string> fixed_now() { return varnel::tools::kLargeLibraryNow; }

void BM_HomeSummary(benchmark::State& state) {
  const Fixture& f = fixture();
  if (!f.database) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::int64_t due = 0;
  for (auto _ : state) {
    auto summary = varnel::app::home_summary::get_home_summary(*f.database, fixed_now, f.zone);
    if (!summary) {
      state.SkipWithError(summary.error().message.c_str());
      return;
    }
    due = summary->today.due_reviews + summary->today.due_new;
    benchmark::DoNotOptimize(summary);
  }
  state.counters["due"] = static_cast<double>(due);
}
BENCHMARK(BM_HomeSummary)->Unit(benchmark::kMillisecond);

void BM_DueCountReference(benchmark::State& state) {
  const Fixture& f = fixture();
  if (!f.database) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const std::string sql =
      "SELECT COUNT(*) FROM card_schedules s INDEXED BY card_schedules_due_idx JOIN cards c ON c.id = s.card_id "
      "JOIN notes n ON n.id = c.note_id JOIN decks d ON d.id = c.deck_id WHERE " +
      varnel::study::practice::studyable_due_sql("?1");
  std::int64_t due = 0;
  for (auto _ : state) {
    auto counted = f.database->with_connection([&](sqlite::Connection& c) -> varnel::Result<std::int64_t> {
      auto st = c.prepare(sql);
      if (!st) return varnel::fail(sqlite::database_error(st.error()));
      if (auto b = st->bind(1, varnel::tools::kLargeLibraryNow); !b) return varnel::fail(sqlite::database_error(b.error()));
      auto row = st->step();
      if (!row || !*row) return varnel::fail("bench", "no row");
      return sqlite::or_database_error(st->integer(0));
    });
    if (!counted) {
      state.SkipWithError(counted.error().message.c_str());
      return;
    }
    due = *counted;
  }
  state.counters["due"] = static_cast<double>(due);
}
BENCHMARK(BM_DueCountReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
