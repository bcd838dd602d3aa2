#include "tools/library_generator/large_library.hpp"

#include <cstdio>
#include <vector>

#include <sqlite3.h>

#include "library/database/database.hpp"

namespace varnel::tools {
namespace {

namespace sqlite = library::sqlite;

constexpr std::int64_t kDay = 86'400'000;

// h(x): a deterministic 31-bit mix of a row number and the seed, written in SQL. SQLite integer
// arithmetic wraps nowhere here: every product stays below 2^62.
std::string mix(const std::string& x, std::uint64_t seed, int salt) {
  const std::uint64_t s = (seed + static_cast<std::uint64_t>(salt) * 0x9e37) % 1'000'003;
  return "((((" + x + ") + " + std::to_string(s) + ") * 2654435761 % 4294967296) * 40503 % 2147483647)";
}

// The identifier of row x of a table: 8 scrambled hexadecimal digits, then the row number, so
// identifiers are unique and, like random ones, unrelated to the order rows were written in.
std::string scrambled_id(const std::string& x, std::uint64_t seed, int salt) {
  return "printf('%08x%024x', " + mix(x, seed, salt) + ", " + x + ")";
}

constexpr int kCardSalt = 11;
constexpr int kReviewSalt = 12;

// The secondary indexes and triggers of the review tables: dropped while the history is written
// and recreated from their own statements afterwards, so the file ends with the same schema and
// each index is built by one sort instead of three million scattered inserts. The roll-up is
// then built in one pass, as the insert trigger would have kept it.
constexpr std::string_view kDeferredObjects =
    "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND "
    "((type = 'index' AND tbl_name IN ('review_events', 'review_event_attributions', "
    "'review_event_scheduler_context', 'review_day_rollups')) OR "
    "(type = 'trigger' AND tbl_name = 'review_event_attributions' AND name = 'review_day_rollups_after_review'))";

struct SchemaObject {
  std::string type;
  std::string name;
  std::string sql;
};

Result<std::vector<SchemaObject>> deferred_objects(sqlite::Connection& connection) {
  auto statement = connection.prepare(kDeferredObjects);
  if (!statement) return fail(sqlite::database_error(statement.error()));
  std::vector<SchemaObject> objects;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(sqlite::database_error(row.error()));
    if (!*row) return objects;
    auto type = statement->text(0);
    auto name = statement->text(1);
    auto sql = statement->text(2);
    if (!type || !name || !sql) return fail("generator_failed", "unreadable schema row");
    objects.push_back({*type, *name, *sql});
  }
}

}  // namespace

Expected<void, std::string> generate_large_library(const std::filesystem::path& path, const LargeLibraryShape& shape,
                                                   const std::function<void(std::string_view)>& progress) {
  auto say = [&](std::string_view stage) {
    if (progress) progress(stage);
  };
  // The library's own opening creates the schema; the rows are then written on a connection of
  // the generator's own (the benchmarks open the result as a library, which checks it).
  if (auto created = library::Database::open(path); !created) return unexpected(created.error());
  const std::string now = std::to_string(kLargeLibraryNow);
  const std::int64_t three_years = 3LL * 365 * kDay;
  const std::string start = std::to_string(kLargeLibraryNow - three_years);
  const std::string cards = std::to_string(shape.cards);
  const std::string decks = std::to_string(shape.decks);
  const std::string subjects = std::to_string(shape.subjects);
  const std::string day = std::to_string(kDay);
  const std::uint64_t seed = shape.seed;
  auto range = [](const std::string& name, const std::string& count) {
    return "WITH RECURSIVE " + name + "(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM " + name + " WHERE i < " + count +
           ") ";
  };
  const std::string card_of_row = scrambled_id("i", seed, kCardSalt);

  const std::vector<std::pair<std::string, std::string>> steps = {
      {"subjects", range("k", subjects) +
                       "INSERT INTO document_collections (id, name, sort_order, created_at, updated_at, revision) "
                       "SELECT printf('5%031x', i), 'Subject ' || i, i * 1000, " + start + ", " + start + ", 1 FROM k"},
      // Decks: 95 % filed under a subject, the rest unfiled; 1 in 80 archived.
      {"decks", range("k", decks) +
                    "INSERT INTO decks (id, name, sort_order, created_at, updated_at, subject_id, archived_at) "
                    "SELECT printf('d%031x', i), 'Deck ' || i, i, " + start + ", " + start +
                    ", CASE WHEN i <= " + decks + " * 95 / 100 THEN printf('5%031x', (i - 1) % " + subjects +
                    " + 1) END, CASE WHEN i % 80 = 0 THEN " + now + " - " + day + " END FROM k"},
      // Notes and cards share their identifier; created evenly over the three years.
      {"notes", range("k", cards) +
                    "INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, created_at, "
                    "updated_at) SELECT " + card_of_row + ", printf('d%031x', (i - 1) % " + decks + " + 1), "
                    "'{\"type\":\"doc\",\"content\":[]}', '{\"type\":\"doc\",\"content\":[]}', "
                    "'Question ' || i || ' about the ' || (i % 97) || 'th idea', 'Answer ' || i, " + start +
                    " + i * " + std::to_string(three_years / shape.cards) + ", " + start + " + i * " +
                    std::to_string(three_years / shape.cards) + " FROM k"},
      // Cards: 1 in 67 suspended, 1 in 199 buried until tomorrow.
      {"cards", "INSERT INTO cards (id, note_id, deck_id, created_at, updated_at, suspended_at, buried_until) "
                "SELECT id, id, deck_id, created_at, created_at, CASE WHEN rowid % 67 = 0 THEN " + now +
                " END, CASE WHEN rowid % 199 = 0 THEN " + now + " + " + day + " END FROM notes"},
      // Schedules, as a learner three years in has them: 6 % new (due since they were made), 1 %
      // in (re)learning steps due within ten minutes either side of now, and the rest in review:
      // 3 % of those overdue by up to a week, the others due over the coming year.
      {"schedules",
       "INSERT INTO card_schedules (card_id, state, due_at, stability, difficulty, elapsed_days, scheduled_days, "
       "reps, lapses, last_review_at, scheduler_name, scheduler_version, updated_at) "
       "SELECT id, CASE WHEN u < 600 THEN 0 WHEN u < 650 THEN 1 WHEN u < 700 THEN 3 ELSE 2 END, "
       "CASE WHEN u < 600 THEN created_at WHEN u < 700 THEN " + now + " - 600000 + h % 1200000 "
       "WHEN h % 100 < 3 THEN " + now + " - 1 - h % (7 * " + day + ") ELSE " + now + " + 60000 + h % (365 * " + day +
       ") END, "
       "CASE WHEN u < 600 THEN 0.0 ELSE 1.0 + (h % 36500) / 100.0 END, "
       "CASE WHEN u < 600 THEN 0.0 ELSE 1.0 + (h % 900) / 100.0 END, "
       "CASE WHEN u < 600 THEN 0 ELSE h % 30 END, CASE WHEN u < 700 THEN 0 ELSE 1 + h % 365 END, "
       "CASE WHEN u < 600 THEN 0 ELSE 1 + h % 30 END, CASE WHEN u < 600 THEN 0 ELSE h % 3 END, "
       "CASE WHEN u < 600 THEN created_at ELSE " + now + " - " + day + " * (1 + h % 60) END, 'fsrs', "
       "'varnel-fsrs5-1', " + now + " FROM (SELECT id, created_at, h, h % 10000 AS u FROM (SELECT id, created_at, " +
           mix("rowid", seed, 1) + " AS h FROM cards))"},
      {"tags", range("k", std::to_string(shape.tags)) +
                   "INSERT INTO tags (id, name, normalized_name, created_at, updated_at) "
                   "SELECT printf('7%031x', i), 'Tag ' || i, 'tag ' || i, " + start + ", " + start + " FROM k"},
      {"note tags", "INSERT INTO note_tags (note_id, tag_id) SELECT id, printf('7%031x', rowid % " +
                        std::to_string(shape.tags) + " + 1) FROM notes WHERE rowid % 3 = 0"},
      // Reviews: evenly spread over three years up to an hour ago, of cards picked by the mix;
      // one in ten of a card that was new.
      // Reviews: evenly spread over three years up to an hour ago, of cards picked by the mix;
      // one in ten of a card that was new. Every column follows from (i, h, t, card row j, offset
      // o), kept in a temporary table so the four tables below are written without lookups.
      // Offsets are +60/+120 (summer time), and -300 for one in seven (a trip abroad).
      {"review plan",
       "CREATE TEMP TABLE review_plan AS " + range("k", std::to_string(shape.reviews)) +
           "SELECT i, h, t, h % " + cards + " + 1 AS j, CASE WHEN i % 7 = 0 THEN -300 WHEN (t / " + day +
           ") % 365 BETWEEN 87 AND 300 THEN 120 ELSE 60 END AS o FROM (SELECT i, " + mix("i", seed, 2) + " AS h, " +
           start + " + i * (" + std::to_string(three_years) + " - 3600000) / " + std::to_string(shape.reviews) +
           " AS t FROM k)"},
      {"review events",
       "INSERT INTO review_events (id, submission_id, card_id, reviewed_at, rating, answer_correct, confidence, "
       "response_time_ms, state_before, state_after, due_before, due_after, stability_before, stability_after, "
       "difficulty_before, difficulty_after, scheduled_days_before, scheduled_days_after, scheduler_name, "
       "scheduler_version, created_at) "
       "SELECT " + scrambled_id("i", seed, kReviewSalt) + ", printf('f%031x', i), " +
           scrambled_id("j", seed, kCardSalt) + ", t, "
           "1 + h % 4, h % 4 > 0, CASE h % 4 WHEN 0 THEN 'wrong' WHEN 1 THEN 'not_confident' WHEN 2 THEN "
           "'somewhat_confident' ELSE 'very_confident' END, 2000 + h % 28000, CASE WHEN h % 10 = 0 THEN 0 ELSE 2 END, "
           "2, t, t + " + day + ", 1.0, 2.0, 5.0, 5.0, 1, 2, 'fsrs', 'varnel-fsrs5-1', t FROM review_plan ORDER BY 1"},
      // Rows go in in key order, so each primary key grows at its end.
      // A note shares its card's identifier; card row j lies in deck (j - 1) % decks + 1.
      {"attributions",
       "INSERT INTO review_event_attributions (review_event_id, reviewed_at, review_local_date, time_zone_id, "
       "utc_offset_minutes, card_id, note_id, note_revision, owner_deck_id_at_review, captured_deck_name, direction, "
       "card_type, card_label, presentation_variant, question_excerpt, question_text_hash, question_was_truncated, "
       "attribution_source) "
       "SELECT " + scrambled_id("i", seed, kReviewSalt) + ", t, date((t + o * 60000) / 1000, 'unixepoch'), "
       "'Europe/Berlin', o, " + scrambled_id("j", seed, kCardSalt) + ", " + scrambled_id("j", seed, kCardSalt) +
       ", 1, printf('d%031x', (j - 1) % " + decks + " + 1), 'Deck', 'forward', 'basic', 'Card', 'basic', "
       "'Question', '" + std::string(64, 'a') + "', 0, 'captured' FROM review_plan ORDER BY 1"},
      {"scheduler contexts",
       "INSERT INTO review_event_scheduler_context (review_event_id, previous_review_at, elapsed_days, "
       "retrievability, reps_before, lapses_before, desired_retention, scheduler_parameters_sha256, active_time_ms) "
       "SELECT " + scrambled_id("i", seed, kReviewSalt) + ", t - " + day + ", 1, 0.9, 1, 0, 0.9, "
       "'e1fd1be80ed455f890e98f9adaa5d69d85acb0b7b98d4b4bb20d8a03da344d93', 2000 + h % 28000 FROM review_plan ORDER BY 1"},
      // Every deck's hourly roll-up, computed as the insert trigger keeps it (no card or note is
      // deleted here), and listed as built.
      {"roll-ups",
       "INSERT INTO review_day_rollups (deck_id, wall_date, wall_hour, review_count, new_card_count, "
       "remembered_count, again_count, hard_count, good_count, easy_count, response_time_ms, "
       "retention_review_count, retention_remembered_count) "
       "SELECT printf('d%031x', (j - 1) % " + decks + " + 1) AS deck_id, "
       "date((t + o * 60000) / 1000, 'unixepoch') AS wall_date, ((t + o * 60000) / 3600000 % 24) AS wall_hour, "
       "COUNT(*), SUM(h % 10 = 0), SUM(h % 4 > 0), SUM(h % 4 = 0), SUM(h % 4 = 1), SUM(h % 4 = 2), SUM(h % 4 = 3), "
       "SUM(2000 + h % 28000), SUM(h % 10 <> 0), SUM(h % 10 <> 0 AND h % 4 > 0) "
       "FROM review_plan GROUP BY deck_id, wall_date, wall_hour"},
      {"review plan done", "DROP TABLE review_plan"},
      {"roll-up decks", "INSERT INTO review_day_rollup_built_decks (deck_id) SELECT id FROM decks"},
  };

  auto connected = sqlite::Connection::open(path.string(), SQLITE_OPEN_READWRITE);
  if (!connected) return unexpected("open: " + connected.error().message);
  auto fill = [&](sqlite::Connection& connection) -> Result<void> {
    // A file nobody else reads yet: no journal and no syncing while it is written, and a large
    // page cache for the scattered primary-key inserts.
    if (auto set = connection.execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                                      "PRAGMA cache_size = -524288");
        !set) {
      return fail("generator_failed", "pragmas: " + set.error().message);
    }
    auto deferred = VARNEL_TRY(deferred_objects(connection));
    for (const SchemaObject& object : deferred) {
      if (auto dropped = connection.execute("DROP " + object.type + " " + object.name); !dropped) {
        return fail("generator_failed", "drop " + object.name + ": " + dropped.error().message);
      }
    }
    auto run = [&](const std::string& name, const std::string& sql) -> Result<void> {
      say(name);
      auto transaction = sqlite::ImmediateTransaction::begin(connection);
      if (!transaction) return fail("generator_failed", name + ": " + transaction.error().message);
      if (auto ran = connection.execute(sql); !ran) return fail("generator_failed", name + ": " + ran.error().message);
      if (auto committed = transaction->commit(); !committed) {
        return fail("generator_failed", name + ": " + committed.error().message);
      }
      return {};
    };
    for (const auto& [name, sql] : steps) VARNEL_TRY(run(name, sql));
    say("indexes");
    for (const SchemaObject& object : deferred) VARNEL_TRY(run(object.name, object.sql));
    if (auto set = connection.execute("PRAGMA journal_mode = WAL"); !set) {
      return fail("generator_failed", "journal: " + set.error().message);
    }
    return {};
  };
  if (auto filled = fill(*connected); !filled) return unexpected(filled.error().message);
  return {};
}

Expected<std::filesystem::path, std::string> cached_large_library(const std::filesystem::path& folder) {
  const auto path = folder / "large-library-v2.sqlite3";
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories(folder);
  const auto partial = folder / "large-library-v2.partial.sqlite3";
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  if (auto made = generate_large_library(partial, LargeLibraryShape{}); !made) return unexpected(made.error());
  std::filesystem::rename(partial, path);
  return path;
}

Expected<library::Database, std::string> open_cached_large_library(const std::filesystem::path& folder) {
  std::fprintf(stderr, "preparing the large library in %s (generated on the first run)\n", folder.c_str());
  auto path = cached_large_library(folder);
  if (!path) return unexpected(path.error());
  return library::Database::open(*path);
}

}  // namespace varnel::tools
