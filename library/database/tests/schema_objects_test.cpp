#include <gtest/gtest.h>

#include "library/database/release.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library::release {
namespace {

using testing::exec;

TEST(NormalizeSchemaSql, CollapsesWhiteSpaceOutsideQuotesAndBrackets) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      // A statement over four lines with runs of spaces and tabs.
      {"CREATE  TABLE\tt (\n    a INTEGER ,\n\t\tb TEXT\n)", "CREATE TABLE t ( a INTEGER , b TEXT )"},
      // No space is added where there was none.
      {"CREATE TABLE t(a,b)", "CREATE TABLE t(a,b)"},
      // Leading and trailing white space disappears.
      {" \t\n CREATE TABLE t(a) \n\t ", "CREATE TABLE t(a)"},
      // Quoted text and bracketed names stay byte for byte, doubled quotes included.
      {"CHECK (x IN ('a  b', 'it''s   here'))", "CHECK (x IN ('a  b', 'it''s   here'))"},
      {"CREATE TABLE \"odd   name\" ([col   one] TEXT, `c  2` INT)",
       "CREATE TABLE \"odd   name\" ([col   one] TEXT, `c  2` INT)"},
      // A bracket inside quotes and a quote inside brackets do not open anything.
      {"SELECT '[' ,   [a'b]   ,  x", "SELECT '[' , [a'b] , x"},
      // Letter case and comments are kept.
      {"create   TABLE t -- note\n (a)", "create TABLE t -- note (a)"},
      // Non-ASCII white space counts, other characters are copied.
      {"CREATE\u00a0TABLE\u3000t\u2028(é)", "CREATE TABLE t (é)"},
      // An unterminated quote copies the rest unchanged (except the final trim).
      {"DEFAULT 'a   b  ", "DEFAULT 'a   b"},
      {"a [b   c", "a [b   c"},
      // The text may end right after a closing quote.
      {"x = ''''", "x = ''''"},
      {"", ""},
      {" \n\t ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_schema_sql(c.input), c.expected) << c.input;
  }
}

sqlite::Connection memory_with(const std::string& sql) {
  auto connection = sqlite::Connection::open_memory();
  EXPECT_TRUE(connection.has_value());
  exec(*connection, sql);
  return std::move(*connection);
}

TEST(SchemaObjects, ListsInRankAndNameOrderWithoutShadowOrAutomaticObjects) {
  auto db = memory_with(R"sql(
    CREATE TABLE zeta (id TEXT PRIMARY KEY, v TEXT UNIQUE);
    CREATE TABLE alpha (id INTEGER PRIMARY KEY);
    CREATE VIRTUAL TABLE card_search_fts USING fts5(body);
    CREATE INDEX b_idx ON zeta(v);
    CREATE INDEX a_idx ON alpha(id);
    CREATE VIEW some_view AS SELECT id FROM alpha;
    CREATE TRIGGER alpha_trigger AFTER INSERT ON alpha BEGIN SELECT 1; END;
  )sql");
  auto objects = schema_objects(db);
  ASSERT_TRUE(objects.has_value()) << objects.error();
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& object : *objects) keys.emplace_back(object.type, object.name);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"table", "alpha"},      {"table", "card_search_fts"}, {"table", "zeta"},
      {"view", "some_view"},   {"index", "a_idx"},           {"index", "b_idx"},
      {"trigger", "alpha_trigger"},
  };
  EXPECT_EQ(keys, expected);
  EXPECT_EQ((*objects)[0].sql, "CREATE TABLE alpha (id INTEGER PRIMARY KEY)");
  // The trailing semicolon of a trigger body is trimmed.
  EXPECT_EQ(objects->back().sql,
            "CREATE TRIGGER alpha_trigger AFTER INSERT ON alpha BEGIN SELECT 1; END");
}

class BaselineComparison : public ::testing::Test {
 protected:
  void SetUp() override { scripts_ = testing::provisional_scripts(); }
  std::unique_ptr<ReleaseScripts> scripts_;
};

TEST_F(BaselineComparison, AcceptsTheBaselineWrittenDifferently) {
  // The same objects with other line breaks and spacing.
  std::string baseline = scripts_->baseline_sql();
  for (auto& c : baseline) {
    if (c == '\n') c = ' ';
  }
  auto db = memory_with(baseline);
  EXPECT_TRUE(verify_schema_matches_release_baseline(db, *scripts_).has_value());
}

TEST_F(BaselineComparison, RefusesAnyObjectDifference) {
  const std::string refusal =
      "The legacy schema-30 objects do not match the canonical 0.1 release baseline. The "
      "database was not relabelled.";
  const char* const changes[] = {
      "CREATE INDEX extra_idx ON notes(body);",     // one extra index
      "DROP TRIGGER notes_search_after_insert;",    // one missing trigger
      "ALTER TABLE decks ADD COLUMN extra TEXT;",   // a table whose text differs
      "CREATE TABLE later (x INTEGER) STRICT;",     // a later migration's table
  };
  for (const char* change : changes) {
    auto db = memory_with(scripts_->baseline_sql() + change);
    auto result = verify_schema_matches_release_baseline(db, *scripts_);
    ASSERT_FALSE(result.has_value()) << change;
    EXPECT_EQ(result.error(), refusal) << change;
  }
  // Letter case is part of the text.
  std::string upper = scripts_->baseline_sql();
  upper.replace(upper.find("body TEXT NOT NULL"), 18, "body text NOT NULL");
  auto db = memory_with(upper);
  EXPECT_FALSE(verify_schema_matches_release_baseline(db, *scripts_).has_value());
}

TEST_F(BaselineComparison, ExpectedObjectsFollowTheScripts) {
  auto v1 = object_delta::objects_at(*scripts_, 1);
  auto v26 = object_delta::objects_at(*scripts_, 26);
  ASSERT_TRUE(v1.has_value() && v26.has_value());
  const ObjectKey step26{"table", "step_26"};
  EXPECT_EQ((*v1)->count(step26), 0u);
  EXPECT_EQ((*v26)->at(step26),
            "CREATE TABLE step_26 ( id INTEGER PRIMARY KEY, note_id TEXT REFERENCES notes(id) ) STRICT");
  EXPECT_EQ((*v26)->count({"index", "step_26_note"}), 1u);
  // Shadow tables of the full-text table are part of the maps.
  EXPECT_EQ((*v1)->count({"table", "card_search_fts_data"}), 1u);
  // The maps are kept: a second call returns the same map.
  EXPECT_EQ(*object_delta::objects_at(*scripts_, 26), *v26);
  // Each incremental map equals a fresh build of that version.
  for (std::int64_t version : {1, 9, 26}) {
    auto fresh = object_delta::bundled_objects(*scripts_, version, "check");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(*fresh, **object_delta::objects_at(*scripts_, version)) << version;
  }
  for (std::int64_t version : {0, 27}) {
    auto missing = object_delta::objects_at(*scripts_, version);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(),
              "Release schema " + std::to_string(version) + " is not one this build knows.");
  }
}

TEST_F(BaselineComparison, ExpectedObjectsReportAScriptThatFails) {
  std::vector<ReleaseMigration> migrations(scripts_->migrations().begin(),
                                           scripts_->migrations().end());
  migrations[3] = make_migration(5, "step_5", "CREATE TABLE notes (x INTEGER);");
  ReleaseScripts broken(scripts_->baseline_sql(), scripts_->baseline_checksum(),
                        std::move(migrations));
  auto maps = object_delta::objects_at(broken, 1);
  ASSERT_FALSE(maps.has_value());
  EXPECT_EQ(maps.error(), "Could not load the release schema verifier: table notes already exists");
  auto labelled = object_delta::bundled_objects(broken, 5, "lesson");
  ASSERT_FALSE(labelled.has_value());
  EXPECT_EQ(labelled.error(), "Could not load the lesson schema verifier: table notes already exists");
}

}  // namespace
}  // namespace varnel::library::release
