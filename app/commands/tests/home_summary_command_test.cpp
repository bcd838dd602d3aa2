// The home summary command, as the window calls it.

#include <gtest/gtest.h>

#include "app/commands/shell_commands.hpp"
#include "app/commands/tests/command_harness.hpp"
#include "app/platform/runtime.hpp"
#include "app/platform/time_zone.hpp"
#include "library/database/database.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::app::commands {
namespace {

using library::sqlite::Connection;

const std::string kDeck = "d" + std::string(31, '1');
const std::string kCard = std::string(32, 'c');

// The command, as the window calls it: routed through the session gate to the library at the
// runtime's clock and zone.
TEST(HomeSummaryCommand, AnswersTheSummaryOfTheLibrary) {
  library::testing::TempDir dir;
  auto opened = library::Database::open(dir.file("library.sqlite3"));
  ASSERT_TRUE(opened) << opened.error();
  auto database = std::make_shared<library::Database>(std::move(*opened));
  auto seeded = database->with_connection([](Connection& c) -> Result<void> {
    return library::sqlite::or_database_error(c.execute(
        "INSERT INTO decks (id, name, created_at, updated_at) VALUES ('" + kDeck + "', 'Deck', 0, 0);"
        "INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, created_at, updated_at) "
        "VALUES ('" + kCard + "', '" + kDeck + "', '{}', '{}', 'f', 'b', 0, 0);"
        "INSERT INTO cards (id, note_id, deck_id, created_at, updated_at) VALUES ('" + kCard + "', '" +
        kCard + "', '" + kDeck + "', 0, 0);"
        "INSERT INTO card_schedules (card_id, state, due_at, last_review_at, scheduler_name, scheduler_version, "
        "updated_at) VALUES ('" + kCard + "', 2, " + std::to_string(1'746'180'000'000) + ", 0, 'fsrs', 't', 0)"));
  });
  ASSERT_TRUE(seeded) << seeded.error();

  testing::CommandHarness harness({}, register_shell_commands);
  ASSERT_TRUE(harness.app->manage(database));
  // 23:30 UTC is already the next calendar day in Berlin (+120), and past the 04:00 new-day hour
  // there only on the day after: the study date is the zone's, not UTC's.
  auto rules = platform::time::ZoneRules::named("Europe/Berlin");
  ASSERT_TRUE(rules);
  ASSERT_TRUE(harness.app->manage(std::make_shared<platform::PlatformRuntime>(platform::PlatformRuntime::from_parts(
      nullptr, nullptr, nullptr, [] { return UtcMillis(std::int64_t{1'746'228'600'000}); /* 2025-05-02T23:30:00Z */ },
      std::make_shared<platform::time::NamedTimeZoneProvider>(*rules, "Europe/Berlin"), nullptr, nullptr))));

  auto answer = harness.call("get_home_summary", json::Value::object());
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_EQ(answer.value["studyDate"], "2025-05-02");
  EXPECT_EQ(answer.value["today"]["dueReviews"], 1);
  EXPECT_EQ(answer.value["today"]["deckIds"], json::Value(std::vector<std::string>{kDeck}));
  EXPECT_EQ(answer.value["noSubject"]["cardCount"], 1);
  EXPECT_EQ(answer.value["noSubject"]["cover"], nullptr);
}
}  // namespace
}  // namespace varnel::app::commands
