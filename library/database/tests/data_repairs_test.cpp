// The data repairs and their ledger, on a database with the library's tables.

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "library/database/data_repairs.hpp"
#include "library/database/release_scripts.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library::data_repairs {
namespace {

using testing::exec;
using testing::query_int;
using testing::query_texts;

constexpr std::int64_t kNow = 1'700'000'000'000;
const std::string kDocument = "d0000000000000000000000000000001";
const std::string kStale(64, '0');

const Clock kClock = [] { return Expected<std::int64_t, std::string>(kNow); };

std::string ledger_row(std::int64_t version, std::string_view name, std::string_view checksum) {
  return "INSERT INTO data_repairs (version, name, checksum, applied_at, changed_rows) VALUES (" +
         std::to_string(version) + ", '" + std::string(name) + "', '" + std::string(checksum) +
         "', 1, 0);";
}

std::string ledger_row(const RepairDefinition& d) { return ledger_row(d.version, d.name, d.checksum); }

class DataRepairs : public ::testing::Test {
 protected:
  void SetUp() override {
    auto connection = sqlite::Connection::open_memory();
    ASSERT_TRUE(connection.has_value());
    db_ = std::move(*connection);
    // The library's tables; the rows below stand on their own, without their parents.
    exec(db_, release::ReleaseScripts::bundled().baseline_sql());
    exec(db_, "PRAGMA foreign_keys = OFF;");
    exec(db_, "INSERT INTO documents (id, title, original_filename, mime_type, byte_size, sha256, "
              "source_relative_path, lifecycle_state, created_at, updated_at, revision) VALUES ('" +
                  kDocument + "', 'Cell biology basics', 'lecture3.pdf', 'application/pdf', 1, '" +
                  std::string(64, 'a') + "', 'a.pdf', 'ready', 1, 5000, 3);");
  }

  void add_chunk(int index, const std::string& locator, const std::string& types,
                 const char* heading, const std::string& text, const std::string& digest) {
    auto statement = db_.prepare(
        "INSERT INTO document_semantic_chunk_sources (document_id, chunk_index, text, full_text, "
        "source_locator_json, visual_asset_ids_json, element_types_json, heading_context, "
        "token_estimate, is_oversized, content_sha256, canonical_schema_version, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?3, ?4, '[]', ?5, ?6, 1, 0, ?7, 1, 1, 1)");
    ASSERT_TRUE(statement.has_value());
    std::optional<std::string> heading_value;
    if (heading != nullptr) heading_value = heading;
    ASSERT_TRUE(statement->bind_all(kDocument, index, text, locator, types, heading_value, digest)
                    .has_value());
    ASSERT_TRUE(statement->run().has_value());
  }

  void add_block(int index, int unit, int ordinal, const std::string& headings,
                 const std::string& assets, const std::string& text, const std::string& digest) {
    auto statement = db_.prepare(
        "INSERT INTO document_source_blocks (document_id, block_index, block_ordinal, "
        "source_unit_number, role, text, heading_path_json, asset_ids_json, attributes_json, "
        "content_sha256, created_at) VALUES (?1, ?2, ?3, ?4, 'paragraph', ?5, ?6, ?7, '{}', ?8, 1)");
    ASSERT_TRUE(statement.has_value());
    ASSERT_TRUE(statement->bind_all(kDocument, index, ordinal, unit, text, headings, assets, digest)
                    .has_value());
    ASSERT_TRUE(statement->run().has_value());
  }

  // The document's display metadata and its citation snapshot.
  void add_title_records(const std::string& source_title, const std::string& file_name,
                         const std::string& format, const std::string& generated,
                         const char* applied) {
    auto metadata = db_.prepare(
        "INSERT INTO document_artifact_metadata (document_id, source_fingerprint_sha256, "
        "metadata_origin, generator_version, schema_version, prompt_version, document_title, "
        "deck_title, deck_description, applied_document_title, created_at, updated_at) VALUES "
        "(?1, ?2, 'provider', 1, 1, 1, ?3, 'Deck', 'About the deck', ?4, 1, 9000)");
    ASSERT_TRUE(metadata.has_value());
    std::optional<std::string> applied_value;
    if (applied != nullptr) applied_value = applied;
    ASSERT_TRUE(
        metadata->bind_all(kDocument, std::string(64, 'b'), generated, applied_value).has_value());
    ASSERT_TRUE(metadata->run().has_value());
    auto citation = db_.prepare(
        "INSERT INTO source_citation_snapshots (id, source_document_id, source_identity, "
        "source_fingerprint_sha256, source_title, original_filename, source_format, "
        "source_media_type, source_unit_kind, source_unit_count, created_at, updated_at) VALUES "
        "(?1, ?1, 'identity', ?2, ?3, ?4, ?5, 'application/pdf', 'page', 1, 1, 1)");
    ASSERT_TRUE(citation.has_value());
    ASSERT_TRUE(
        citation->bind_all(kDocument, std::string(64, 'c'), source_title, file_name, format)
            .has_value());
    ASSERT_TRUE(citation->run().has_value());
  }

  std::vector<std::string> ledger() {
    return query_texts(db_, "SELECT version || ' ' || name || ' ' || applied_at || ' ' || "
                            "changed_rows FROM data_repairs ORDER BY version");
  }

  std::string chunk_digest(int index) {
    return query_texts(db_, "SELECT content_sha256 FROM document_semantic_chunk_sources WHERE "
                            "chunk_index = " + std::to_string(index)).at(0);
  }

  sqlite::Connection db_;
};

TEST_F(DataRepairs, DefinitionsCarryTheChecksumsOfTheirContracts) {
  const auto all = definitions();
  ASSERT_EQ(all.size(), 3u);
  const std::pair<std::string_view, std::int64_t> expected[] = {
      {"canonical_semantic_chunk_hashes", 2}, {"canonical_block_hashes", 2},
      {"document_artifact_user_edits", 7}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(all[i].name, expected[i].first);
    EXPECT_EQ(all[i].applies_from, expected[i].second);
    EXPECT_EQ(all[i].checksum, json::sha256_hex(all[i].contract));
    EXPECT_TRUE(verify_repair_definition(all[i]).has_value());
  }
  RepairDefinition stale = all[1];
  stale.contract = "canonical_block_hashes_v2|something else";
  auto refused = verify_repair_definition(stale);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "Data repair 2 has a stale implementation-contract checksum in this application build.");
}

TEST_F(DataRepairs, TheLedgerHoldsOnlyThisBuildsRepairs) {
  const auto all = definitions();
  struct Case {
    std::string sql;
    const char* message;  // empty when the ledger passes
  };
  const Case cases[] = {
      {"", ""},
      {ledger_row(all[0]) + ledger_row(all[1]) + ledger_row(all[2]), ""},
      {ledger_row(4, "later_repair", all[0].checksum),
       "Data repair 4 is not recognized by this application build."},
      {ledger_row(2, all[1].name, all[0].checksum),
       "Data repair 2 is not recognized by this application build."},
      {ledger_row(1, "canonical_block_hashes", all[0].checksum),
       "Data repair 1 is not recognized by this application build."},
      {"DROP TABLE data_repairs;", "The data repair ledger is missing from the public schema baseline."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    exec(db_, "SAVEPOINT probe;" + c.sql);
    auto verified = verify_repair_ledger(db_);
    exec(db_, "ROLLBACK TO probe; RELEASE probe;");
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(verified.has_value()) << verified.error();
    } else {
      ASSERT_FALSE(verified.has_value());
      EXPECT_EQ(verified.error(), c.message);
    }
  }
}

TEST_F(DataRepairs, ChunkDigestsFollowTheCanonicalRule) {
  const std::string page_locator =
      R"({"unitKind":"page","unitNumbers":[2,5],"sectionLabel":"Intro","assetIds":[],"timeRangeMs":null})";
  const std::string timed_locator =
      R"({"unitKind":"time_segment","unitNumbers":[1],"sectionLabel":null,"assetIds":["a1","b2"],"timeRangeMs":{"start":1000,"end":2500}})";
  // The input starts directly with its first label; a NULL heading reads like an empty one.
  const std::string page_digest =
      json::sha256_hex("locator=page:2,5|time=none|assets=|types=paragraph,list_item|heading=|text=Hello");
  const std::string timed_digest = json::sha256_hex(
      "locator=time_segment:1|time=1000-2500|assets=a1,b2|types=|heading=Part A|text=Speech");
  add_chunk(0, page_locator, R"(["paragraph","list_item"])", nullptr, "Hello", kStale);
  add_chunk(1, page_locator, R"(["paragraph","list_item"])", "", "Hello", page_digest);
  add_chunk(2, timed_locator, "[]", "Part A", "Speech", kStale);

  auto changed = repair_canonical_semantic_chunk_hashes(db_, kClock);
  ASSERT_TRUE(changed.has_value()) << changed.error();
  EXPECT_EQ(*changed, 2);
  EXPECT_EQ(chunk_digest(0), page_digest);
  EXPECT_EQ(chunk_digest(1), page_digest);
  EXPECT_EQ(chunk_digest(2), timed_digest);
  // Nothing is left to do the second time.
  EXPECT_EQ(*repair_canonical_semantic_chunk_hashes(db_, kClock), 0);
}

TEST_F(DataRepairs, UnreadableChunkRecordsStopTheRepair) {
  struct Case {
    const char* locator;
    const char* types;
    const char* message_start;
  };
  const Case cases[] = {
      {"{not json", "[]", "Could not decode canonical source locator for document "},
      {R"({"unitKind":"page","unitNumbers":[1],"extra":1})", "[]",
       "Could not decode canonical source locator for document "},
      {R"({"unitKind":"scroll","unitNumbers":[1]})", "[]",
       "Could not decode canonical source locator for document "},
      {R"({"unitKind":"page","unitNumbers":[1],"timeRangeMs":{"start":-1,"end":5}})", "[]",
       "Could not decode canonical source locator for document "},
      {R"({"unitKind":"page","unitNumbers":[1]})", "[1]",
       "Could not decode canonical element types for document "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locator);
    exec(db_, "SAVEPOINT probe;");
    add_chunk(0, c.locator, c.types, nullptr, "x", kStale);
    auto changed = repair_canonical_semantic_chunk_hashes(db_, kClock);
    exec(db_, "ROLLBACK TO probe; RELEASE probe;");
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().rfind(c.message_start + kDocument + " chunk 0: ", 0), 0u)
        << changed.error();
  }
  // A locator with only its required members is read with its defaults.
  EXPECT_EQ(*locator_stable_identity(R"({"unitKind":"slide","unitNumbers":[3]})"),
            "slide:3|time=none|assets=");
}

TEST_F(DataRepairs, BlockDigestsFollowTheCanonicalRule) {
  const std::string bare = json::sha256_hex("unit=3|ordinal=0|role=paragraph|headings=|assets=|text=Body");
  const std::string nested = json::sha256_hex(
      "unit=4|ordinal=2|role=paragraph|headings=Cells > Membranes|assets=img-1,img-2|text=Lipids");
  add_block(0, 3, 0, "[]", "[]", "Body", kStale);
  add_block(1, 4, 2, R"(["Cells","Membranes"])", R"(["img-1","img-2"])", "Lipids", nested);
  add_block(2, 4, 2, R"(["Cells","Membranes"])", R"(["img-1","img-2"])", "Lipids", kStale);
  auto changed = repair_canonical_block_hashes(db_, kClock);
  ASSERT_TRUE(changed.has_value()) << changed.error();
  EXPECT_EQ(*changed, 2);
  EXPECT_EQ(query_texts(db_, "SELECT content_sha256 FROM document_source_blocks ORDER BY block_index"),
            (std::vector<std::string>{bare, nested, nested}));

  exec(db_, "UPDATE document_source_blocks SET heading_path_json = '{\"a\":1}' WHERE block_index = 1");
  auto refused = repair_canonical_block_hashes(db_, kClock);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().rfind("Could not decode canonical heading path for document " +
                                      kDocument + " block 1: ", 0),
            0u)
      << refused.error();
}

TEST_F(DataRepairs, TitlesTheLearnerWroteComeBack) {
  struct Case {
    const char* what;
    const char* source_title;
    const char* file_name;
    const char* format;
    const char* current_title;
    const char* applied;
    bool restored;
  };
  const Case cases[] = {
      {"the learner's own title", "Week 3 summary (revised)", "lecture3.pdf", "pdf",
       "Cell biology basics", "Cell biology basics", true},
      {"a title made from the file name, hyphens as spaces", "My_Lecture notes",
       "my_lecture-notes.PDF", "pdf", "Cell biology basics", "Cell biology basics", false},
      {"the file name itself, with spaces around", "  Lecture3.PDF ", "lecture3.pdf", "pdf",
       "Cell biology basics", "Cell biology basics", false},
      {"underscores as spaces", "week 3 notes", "week_3_notes.pdf", "pdf", "Cell biology basics",
       "Cell biology basics", false},
      {"the learner renamed it since", "Week 3 summary (revised)", "lecture3.pdf", "pdf",
       "My own name", "Cell biology basics", false},
      {"no generated title was applied", "Week 3 summary (revised)", "lecture3.pdf", "pdf",
       "Cell biology basics", nullptr, false},
      {"the generated title is the source title", "Cell biology basics", "lecture3.pdf", "pdf",
       "Cell biology basics", "Cell biology basics", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(db_, "SAVEPOINT probe;");
    exec(db_, std::string("UPDATE documents SET title = '") + c.current_title + "';");
    add_title_records(c.source_title, c.file_name, c.format, "Cell biology basics", c.applied);
    auto changed = repair_document_artifact_user_edits(db_, kClock);
    ASSERT_TRUE(changed.has_value()) << changed.error();
    EXPECT_EQ(*changed, c.restored ? 1 : 0);
    const auto document = query_texts(
        db_, "SELECT title || '|' || revision || '|' || updated_at FROM documents").at(0);
    const auto metadata = query_texts(
        db_, "SELECT quote(applied_document_title) || '|' || updated_at FROM "
             "document_artifact_metadata").at(0);
    if (c.restored) {
      EXPECT_EQ(document, std::string(c.source_title) + "|4|" + std::to_string(kNow));
      EXPECT_EQ(metadata, "NULL|" + std::to_string(kNow));
      // A second run finds nothing to restore.
      EXPECT_EQ(*repair_document_artifact_user_edits(db_, kClock), 0);
    } else {
      EXPECT_EQ(document, std::string(c.current_title) + "|3|5000");
    }
    exec(db_, "ROLLBACK TO probe; RELEASE probe;");
  }
  // Times never move backwards.
  add_title_records("Week 3 summary (revised)", "lecture3.pdf", "pdf", "Cell biology basics",
                    "Cell biology basics");
  const Clock early = [] { return Expected<std::int64_t, std::string>(10); };
  ASSERT_EQ(*repair_document_artifact_user_edits(db_, early), 1);
  EXPECT_EQ(query_int(db_, "SELECT updated_at FROM documents"), 5000);
  EXPECT_EQ(query_int(db_, "SELECT updated_at FROM document_artifact_metadata"), 9000);
}

TEST_F(DataRepairs, EachRepairRunsOnceWithItsLedgerRow) {
  add_chunk(0, R"({"unitKind":"page","unitNumbers":[1]})", "[]", nullptr, "x", kStale);
  add_title_records("Week 3 summary (revised)", "lecture3.pdf", "pdf", "Cell biology basics",
                    "Cell biology basics");

  // Below public schema 2 nothing applies; below 7 the title repair waits.
  ASSERT_TRUE(apply_required_repairs(db_, 1, kClock).has_value());
  EXPECT_TRUE(ledger().empty());
  ASSERT_TRUE(apply_required_repairs(db_, 6, kClock).has_value());
  const std::string at = std::to_string(kNow);
  EXPECT_EQ(ledger(), (std::vector<std::string>{"1 canonical_semantic_chunk_hashes " + at + " 1",
                                                "2 canonical_block_hashes " + at + " 0"}));
  EXPECT_EQ(query_texts(db_, "SELECT title FROM documents").at(0), "Cell biology basics");

  ASSERT_TRUE(apply_required_repairs(db_, 30, kClock).has_value());
  EXPECT_EQ(ledger().size(), 3u);
  EXPECT_EQ(ledger().back(), "3 document_artifact_user_edits " + at + " 1");
  EXPECT_TRUE(db_.autocommit());

  // Recorded repairs never run again, whatever the data looks like now.
  exec(db_, "UPDATE document_semantic_chunk_sources SET content_sha256 = '" + kStale + "'");
  ASSERT_TRUE(apply_required_repairs(db_, 30, kClock).has_value());
  EXPECT_EQ(chunk_digest(0), kStale);
  EXPECT_EQ(ledger().size(), 3u);
  EXPECT_TRUE(verify_repair_ledger(db_).has_value());
  auto recorded = recorded_repair(db_, 2);
  ASSERT_TRUE(recorded.has_value());
  EXPECT_EQ(*recorded, (std::optional<RecordedRepair>(RecordedRepair{
                           "canonical_block_hashes", std::string(definitions()[1].checksum)})));
  EXPECT_EQ(*recorded_repair(db_, 4), std::nullopt);
}

TEST_F(DataRepairs, ARecordedRepairOfAnotherBuildIsRefused) {
  add_chunk(0, R"({"unitKind":"page","unitNumbers":[1]})", "[]", nullptr, "x", kStale);
  exec(db_, ledger_row(2, "canonical_block_hashes", std::string(64, 'f')));
  auto applied = apply_required_repairs(db_, 30, kClock);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(),
            "Data repair 2 does not match this application build. The database was not modified.");
  // Repair 1 had already committed with its row; the foreign row is left as it was.
  EXPECT_EQ(query_texts(db_, "SELECT version || ' ' || checksum FROM data_repairs ORDER BY version"),
            (std::vector<std::string>{"1 " + std::string(definitions()[0].checksum),
                                      "2 " + std::string(64, 'f')}));
}

TEST_F(DataRepairs, AFailedRepairLeavesNoTrace) {
  const std::string locator = R"({"unitKind":"page","unitNumbers":[1]})";
  add_chunk(0, locator, "[]", nullptr, "first", kStale);
  add_chunk(1, locator, "[]", nullptr, "second", kStale);
  // Another writer holds the second chunk: its guarded update changes nothing.
  exec(db_, "CREATE TEMP TRIGGER hold_second BEFORE UPDATE ON document_semantic_chunk_sources "
            "WHEN OLD.chunk_index = 1 BEGIN SELECT RAISE(IGNORE); END;");
  auto applied = apply_required_repairs(db_, 30, kClock);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(), "Canonical semantic hash repair lost ownership of document " +
                                 kDocument + " chunk 1.");
  EXPECT_EQ(chunk_digest(0), kStale);  // the first update went with the transaction
  EXPECT_TRUE(ledger().empty());
  EXPECT_TRUE(db_.autocommit());
  exec(db_, "DROP TRIGGER temp.hold_second;");

  // A clock that fails after the rows were read stops the title repair the same way.
  add_title_records("Week 3 summary (revised)", "lecture3.pdf", "pdf", "Cell biology basics",
                    "Cell biology basics");
  ASSERT_TRUE(apply_required_repairs(db_, 6, kClock).has_value());
  const Clock stopped = [] {
    return Expected<std::int64_t, std::string>(unexpected(std::string("The clock stopped.")));
  };
  auto title = apply_required_repairs(db_, 30, stopped);
  ASSERT_FALSE(title.has_value());
  EXPECT_EQ(title.error(), "The clock stopped.");
  EXPECT_EQ(ledger().size(), 2u);
  EXPECT_EQ(query_texts(db_, "SELECT title FROM documents").at(0), "Cell biology basics");
}

}  // namespace
}  // namespace varnel::library::data_repairs
