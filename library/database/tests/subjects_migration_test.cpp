// The data rules of release migration 6 (subjects) on a small version-5 library: folders and
// collections becoming subjects, the filing of documents and decks, study ranges, collection
// copies folding back into their sources, the "Check these" records, and the same result on
// every run.

#include <regex>

#include <gtest/gtest.h>

#include "library/database/database.hpp"
#include "library/database/release.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library {
namespace {

using testing::exec_file;
using testing::query_int;
using testing::query_texts;

// Fixture ids: {name} is the name padded with '_' to 32 characters, {{name}} to 64.
std::string expand(const std::string& text) {
  static const std::regex kPlaceholder(R"(\{\{(\w+)\}\}|\{(\w+)\})");
  std::string out;
  auto begin = std::sregex_iterator(text.begin(), text.end(), kPlaceholder);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const auto& match = *it;
    out += text.substr(last, static_cast<std::size_t>(match.position()) - last);
    const bool wide = match[1].matched;
    std::string name = wide ? match[1].str() : match[2].str();
    name.resize(wide ? 64 : 32, '_');
    out += name;
    last = static_cast<std::size_t>(match.position() + match.length());
  }
  return out + text.substr(last);
}

std::string review(const std::string& id, const std::string& card, int at) {
  return "INSERT INTO review_events (id, submission_id, card_id, reviewed_at, rating, "
         "answer_correct, confidence, response_time_ms, state_before, state_after, due_before, "
         "due_after, stability_before, stability_after, difficulty_before, difficulty_after, "
         "scheduled_days_before, scheduled_days_after, scheduler_name, scheduler_version, "
         "created_at) VALUES ('{" + id + "}', '{s" + id + "}', '{" + card + "}', " +
         std::to_string(at) + ", 3, 1, 'very_confident', 1000, 2, 2, 0, 0, 1.0, 2.0, 5.0, 5.0, 1, "
         "2, 'fsrs', '5', " + std::to_string(at) + ");\n";
}

std::string schedule(const std::string& card, int due, int reps, int revision) {
  return "INSERT INTO card_schedules (card_id, state, due_at, stability, difficulty, reps, "
         "last_review_at, scheduler_name, scheduler_version, updated_at, revision) VALUES ('{" +
         card + "}', 2, " + std::to_string(due) + ", 1.5, 5.0, " + std::to_string(reps) + ", " +
         std::to_string(due - 10) + ", 'fsrs', '5', " + std::to_string(due - 10) + ", " +
         std::to_string(revision) + ");\n";
}

// A note with the given cards ("f" forward, "r" reverse; a trailing "-" marks it deleted).
std::string note(const std::string& id, const std::string& deck, int revision, int updated_at,
                 std::initializer_list<const char*> cards, const char* deleted_at = "NULL") {
  std::string sql =
      "INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, created_at, "
      "updated_at, deleted_at, revision) VALUES ('{" + id + "}', '{" + deck + "}', '{}', '{}', 'Q " +
      id + "', 'A', 1, " + std::to_string(updated_at) + ", " + deleted_at + ", " +
      std::to_string(revision) + ");\n";
  int offset = 1;
  for (std::string card : cards) {
    const bool gone = card.back() == '-';
    if (gone) card.pop_back();
    const char* direction = card == "f" ? "forward" : "reverse";
    sql += "INSERT INTO cards (id, note_id, deck_id, direction, template_ordinal, created_at, "
           "updated_at, deleted_at) VALUES ('{c" + id + card + "}', '{" + id + "}', '{" + deck +
           "}', '" + direction + "', 0, 1, " + std::to_string(updated_at + offset) + ", " +
           (gone ? "5" : "NULL") + ");\n";
    ++offset;
  }
  return sql;
}

std::string fixture_sql() {
  std::string sql = R"sql(
-- Deck folders and document collections whose names meet.
INSERT INTO deck_folders (id, name, sort_order, created_at, updated_at, revision) VALUES
  ('{fPhysics}', 'Physics', 0, 1, 1, 1),
  ('{fBio1}', 'Biology', 1, 2, 2, 1),
  ('{fBio2}', ' biology ', 2, 3, 30, 4),
  ('f5abc', 'Chemistry', 3, 4, 4, 1),
  ('legacy-folder-000000000001', 'Art', 10, 5, 5, 1),
  ('legacy-folder-000000000002', 'Music', 11, 6, 6, 1),
  ('{fMain}', 'Main', 20, 7, 7, 2);
INSERT INTO document_collections (id, name, sort_order, created_at, updated_at, revision) VALUES
  ('{cPhys}', 'physics ', 0, 1, 1, 3),
  ('{cBio}', 'BIOLOGY', 5, 2, 2, 1),
  ('{colA}', 'Anatomy', 1, 3, 3, 1),
  ('{colB}', 'Botany', 2, 4, 4, 1),
  ('{colC}', 'Cells', 3, 5, 5, 1),
  ('{cHist}', 'History', 4, 6, 6, 1);
INSERT INTO knowledge_collection_views (collection_id, snapshot_id, analysis_hash, view_version,
  synthesis_json, reduced, stale, created_at, updated_at)
  VALUES ('{colA}', '{{snap}}', '{{hash}}', 1, '{}', 0, 0, 1, 1);

INSERT INTO decks (id, name, created_at, updated_at, folder_id, archived_at, deleted_at) VALUES
  ('{dPhys}', 'Mechanics', 1, 1, '{fPhysics}', NULL, NULL),
  ('{dLoose}', 'Loose', 1, 1, NULL, NULL, NULL),
  ('{dGen2}', 'Generated', 1, 1, '{fMain}', NULL, NULL),
  ('{dGenDel}', 'Generated and gone', 1, 1, '{fMain}', NULL, 50),
  ('{dD4}', 'Linked once', 1, 1, '{fMain}', NULL, NULL),
  ('{dD5}', 'Linked twice', 1, 1, '{fMain}', NULL, NULL),
  ('{dD6}', 'Linked twice, no folder', 1, 1, NULL, NULL, NULL),
  ('{dD6del}', 'Linked and deleted', 1, 1, '{fMain}', NULL, 40),
  ('{dBundleA}', 'Anatomy bundle', 1, 1, '{fMain}', NULL, NULL),
  ('{dBundleBC}', 'Botany and cells bundle', 1, 20, NULL, NULL, NULL),
  ('{dSource}', 'Sources', 1, 1, '{fMain}', NULL, NULL),
  ('{dArch}', 'Archived sources', 1, 1, '{fMain}', 70, NULL),
  ('{dSrcDel}', 'Deleted sources', 1, 1, '{fMain}', NULL, 71);

-- Documents: in two collections, placed by a generated deck, by a deleted one, in one collection,
-- and in two collections joined at the same time.
INSERT INTO documents (id, title, original_filename, mime_type, byte_size, sha256,
  source_relative_path, lifecycle_state, created_at, updated_at, generated_deck_id) VALUES
  ('{doc1}', 'One', 'one.pdf', 'application/pdf', 1, '{{sha1}}', 'one.pdf', 'ready', 10, 10, NULL),
  ('{doc2}', 'Two', 'two.pdf', 'application/pdf', 1, '{{sha2}}', 'two.pdf', 'ready', 11, 11, '{dGen2}'),
  ('{doc3}', 'Three', 'three.pdf', 'application/pdf', 1, '{{sha3}}', 'three.pdf', 'ready', 12, 12, '{dGenDel}'),
  ('{docX}', 'Ex', 'x.pdf', 'application/pdf', 1, '{{shaX}}', 'x.pdf', 'ready', 13, 13, NULL),
  ('{doc4}', 'Four', 'four.pdf', 'application/pdf', 1, '{{sha4}}', 'four.pdf', 'ready', 14, 14, NULL);
INSERT INTO document_collection_memberships (id, collection_id, document_id, created_at, updated_at)
  VALUES
  ('{mA1}', '{colA}', '{doc1}', 10, 10),
  ('{mB1}', '{colB}', '{doc1}', 20, 20),
  ('{mBX}', '{colB}', '{docX}', 5, 5),
  ('{mC4}', '{colC}', '{doc4}', 7, 7),
  ('{mA4}', '{colA}', '{doc4}', 7, 7);
INSERT INTO document_collection_ranges (id, membership_id, unit_kind, start_unit, end_unit,
  source_sha256, created_at) VALUES
  ('{rA1}', '{mA1}', 'page', 1, 2, '{{sha1}}', 15),
  ('{rB1}', '{mB1}', 'page', 3, 4, '{{sha1}}', 21),
  ('{rB2}', '{mB1}', 'page', 5, 6, '{{sha1}}', 22),
  ('{rBX}', '{mBX}', 'slide', 1, 1, '{{shaX}}', 6);
INSERT INTO document_generation_jobs (id, document_id, provider_kind, model_id, profile_revision,
  credential_epoch, network_scope, state, page_count, created_at, updated_at) VALUES
  ('{job1}', '{doc1}', 'local', 'model', 1, 0, 'local', 'succeeded', 1, 1, 1),
  ('{job2}', '{doc2}', 'local', 'model', 1, 0, 'local', 'succeeded', 1, 1, 1),
  ('{jobX}', '{docX}', 'local', 'model', 1, 0, 'local', 'succeeded', 1, 1, 1);
INSERT INTO document_decks (document_id, deck_id, job_id, created_at) VALUES
  ('{doc1}', '{dD4}', '{job1}', 30),
  ('{doc1}', '{dD5}', '{job1}', 30),
  ('{doc2}', '{dD5}', '{job2}', 40),
  ('{docX}', '{dD6}', '{jobX}', 50),
  ('{doc1}', '{dD6}', '{job1}', 60),
  ('{doc1}', '{dD6del}', '{job1}', 30);

-- Study bundles: one collection's deck, and one deck that two collections' targets share.
INSERT INTO study_targets (id, target_kind, collection_id, deck_id, created_at, updated_at) VALUES
  ('{tA}', 'collection', '{colA}', '{dBundleA}', 5, 5),
  ('{tB}', 'collection', '{colB}', '{dBundleBC}', 2, 2),
  ('{tC}', 'collection', '{colC}', '{dBundleBC}', 1, 1);

INSERT INTO tags (id, name, normalized_name, created_at, updated_at) VALUES
  ('{tg1}', 'alpha', 'alpha', 1, 1), ('{tg2}', 'beta', 'beta', 1, 1);
)sql";
  // Sources.
  sql += note("nS1", "dSource", 1, 10, {"f", "r"});
  sql += note("nS2", "dSource", 1, 10, {"f"});
  sql += note("nS4", "dArch", 1, 10, {"f"});
  sql += note("nS9", "dSrcDel", 1, 10, {"f"});
  sql += note("nS11", "dSource", 1, 10, {"f"});
  // A copy that merges and wins one schedule, and a copy already deleted, both in the shared
  // bundle deck, which the merge leaves empty.
  sql += note("nK1", "dBundleBC", 1, 80, {"f", "r"});
  sql += note("nK8", "dBundleBC", 1, 90, {"f-"}, "90");
  // Copies that stay, and one that merges on a tie, in the anatomy bundle.
  sql += note("nK2", "dBundleA", 2, 10, {"f"});
  sql += note("nK3", "dBundleA", 1, 10, {"f"});
  sql += note("nK4", "dBundleA", 1, 10, {"f"});
  sql += note("nK5", "dBundleA", 1, 10, {"f", "r"});
  sql += note("nK6", "dBundleA", 1, 10, {"f"});
  sql += note("nK7", "dBundleA", 1, 10, {"f"});
  sql += note("nK9", "dBundleA", 1, 10, {"f"});
  sql += note("nK10", "dBundleA", 1, 10, {"f-"});
  sql += note("nK11", "dBundleA", 1, 10, {"f"});
  sql += R"sql(
INSERT INTO study_target_card_origins (target_id, target_note_id, source_note_id, created_at) VALUES
  ('{tC}', '{nK1}', '{nS1}', 60),
  ('{tC}', '{nK8}', '{nS1}', 61),
  ('{tA}', '{nK2}', '{nS2}', 62),
  ('{tA}', '{nK3}', '{nGone}', 63),
  ('{tA}', '{nK4}', '{nS4}', 64),
  ('{tA}', '{nK5}', '{nS2}', 65),
  ('{tA}', '{nK6}', '{nS2}', 66),
  ('{tB}', '{nK6}', '{nS4}', 66),
  ('{tA}', '{nK7}', '{nK1}', 67),
  ('{tA}', '{nK9}', '{nS9}', 68),
  ('{tA}', '{nK10}', '{nS2}', 69),
  ('{tA}', '{nK11}', '{nS11}', 70);
INSERT INTO note_tags (note_id, tag_id) VALUES
  ('{nS1}', '{tg1}'), ('{nK1}', '{tg1}'), ('{nK1}', '{tg2}');
INSERT INTO schedule_action_operations (id, action, due_at, requested_count, changed_count,
  unchanged_count, rejected_count, occurred_at, created_at)
  VALUES ('{op1}', 'reset', NULL, 1, 1, 0, 0, 250, 250);
INSERT INTO schedule_action_events (id, operation_id, card_id, action, due_before, due_after,
  state_before, state_after, schedule_revision_before, schedule_revision_after, occurred_at,
  created_at) VALUES ('{ev1}', '{op1}', '{cnK1r}', 'reset', 5, 250, 2, 0, 1, 1, 250, 250);
)sql";
  sql += schedule("cnS1f", 1000, 2, 3) + schedule("cnK1f", 2000, 7, 5);
  sql += schedule("cnS1r", 3000, 4, 2) + schedule("cnK1r", 4000, 1, 1);
  sql += schedule("cnS11f", 5000, 1, 1) + schedule("cnK11f", 6000, 9, 9);
  // The copy's forward card was studied after its source's; the source's reverse card after its
  // copy was reset; the tie goes to the surviving card.
  sql += review("rv1", "cnS1f", 100) + review("rv2", "cnK1f", 200);
  sql += review("rv3", "cnS1r", 300);
  sql += review("rv4", "cnS11f", 500) + review("rv5", "cnK11f", 500);
  return expand(sql);
}

const Clock kFixedClock = [] { return Expected<std::int64_t, std::string>(1'700'000'000'000); };

// Builds the version-5 library with the fixture rows and migrates it to the current release.
void migrate_fixture(const std::filesystem::path& path) {
  const auto& bundled = release::ReleaseScripts::bundled();
  std::vector<release::ReleaseMigration> first;
  for (const auto& migration : bundled.migrations()) {
    if (migration.version <= 5) first.push_back(migration);
  }
  release::ReleaseScripts version5(bundled.baseline_sql(), bundled.baseline_checksum(),
                                   std::move(first));
  {
    auto db = Database::open(path, OpenOptions{&version5, kFixedClock});
    ASSERT_TRUE(db.has_value()) << db.error();
  }
  exec_file(path, fixture_sql());
  auto db = Database::open(path, OpenOptions{nullptr, kFixedClock});
  ASSERT_TRUE(db.has_value()) << db.error();
}

// Every row of every table, in stored order, with each value quoted.
std::vector<std::string> dump(const std::filesystem::path& path) {
  auto c = testing::raw_open(path);
  std::vector<std::string> lines;
  for (const auto& table : query_texts(c, "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                          "name NOT LIKE 'sqlite_%' ORDER BY name")) {
    if (table == "card_search_fts") continue;  // its rows are the shadow tables'
    const auto columns = query_texts(
        c, "SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM pragma_table_info('" +
               table + "')");
    lines.push_back("-- " + table);
    for (auto& row : query_texts(c, "SELECT " + columns.at(0) + " FROM " + table)) {
      lines.push_back(std::move(row));
    }
  }
  return lines;
}

class SubjectsMigration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (release::ReleaseScripts::bundled().current_version() != release::kReleaseSchemaVersion) return;
    folder_ = new testing::TempDir();
    migrate_fixture(folder_->file("library.sqlite3"));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (folder_ == nullptr) GTEST_SKIP() << "the release scripts are not complete";
  }

  static std::vector<std::string> rows(const std::string& sql) {
    return query_texts(folder_->file("library.sqlite3"), expand(sql));
  }

  static testing::TempDir* folder_;
};

testing::TempDir* SubjectsMigration::folder_ = nullptr;

TEST_F(SubjectsMigration, FoldersAndCollectionsBecomeOneOrderedListOfSubjects) {
  EXPECT_EQ(rows("SELECT sort_order || ' ' || id || ' ' || quote(name) || ' ' || created_at || ' ' "
                 "|| updated_at || ' ' || revision FROM document_collections ORDER BY sort_order"),
            (std::vector<std::string>{
                // 'Physics' merged into the one collection of that name, at the folder's place.
                expand("1000 {cPhys} 'physics ' 1 1 3"),
                // Two folders share 'biology' with a collection: no merge, three subjects.
                expand("2000 {fBio1} 'Biology' 2 2 1"),
                expand("3000 {fBio2} 'biology' 3 30 4"),
                // Ids of other lengths become hexadecimal, padded with '0'.
                "4000 66356162630000000000000000000000 'Chemistry' 4 4 1",
                "5000 6c65676163792d666f6c6465722d3030 'Art' 5 5 1",
                // A second id with the same first 16 bytes ends in its place number.
                "6000 6c65676163792d666f6c646500000006 'Music' 6 6 1",
                expand("7000 {fMain} 'Main' 7 7 2"),
                // Then the collections no folder merged with, in their own order.
                expand("8000 {colA} 'Anatomy' 3 3 1"),
                expand("9000 {colB} 'Botany' 4 4 1"),
                expand("10000 {colC} 'Cells' 5 5 1"),
                expand("11000 {cHist} 'History' 6 6 1"),
                expand("12000 {cBio} 'BIOLOGY' 2 2 1"),
            }));
  // Every collection view was computed from memberships that are gone.
  EXPECT_EQ(rows("SELECT collection_id || ' ' || stale FROM knowledge_collection_views"),
            std::vector<std::string>{expand("{colA} 1")});
}

TEST_F(SubjectsMigration, DocumentsAndTheirRangesFollowTheCollectionTheyJoinedFirst) {
  EXPECT_EQ(rows("SELECT id || ' ' || quote(subject_id) FROM documents ORDER BY id"),
            (std::vector<std::string>{
                expand("{doc1} '{colA}'"),   // joined colA before colB
                expand("{doc2} '{fMain}'"),  // in no collection: its generated deck's folder
                expand("{doc3} NULL"),       // its generated deck is deleted
                expand("{doc4} '{colA}'"),   // joined both at once: the lower membership id
                expand("{docX} '{colB}'"),
            }));
  EXPECT_EQ(rows("SELECT id || ' ' || document_id || ' ' || unit_kind || ' ' || start_unit || '-' "
                 "|| end_unit || ' ' || created_at FROM document_study_ranges ORDER BY id"),
            (std::vector<std::string>{expand("{rA1} {doc1} page 1-2 15"),
                                      expand("{rBX} {docX} slide 1-1 6")}));
}

TEST_F(SubjectsMigration, DecksFollowTheirBundleOrTheirDocuments) {
  EXPECT_EQ(rows("SELECT id || ' ' || quote(subject_id) FROM decks ORDER BY id"),
            (std::vector<std::string>{
                expand("{dArch} '{fMain}'"),
                expand("{dBundleA} '{colA}'"),     // its collection's subject
                expand("{dBundleBC} '{colC}'"),    // the first target's collection
                expand("{dD4} '{colA}'"),          // its one document's subject
                expand("{dD5} '{fMain}'"),         // several, its folder's among them
                expand("{dD6} '{colB}'"),          // several: the first link
                expand("{dD6del} '{colA}'"),
                expand("{dGen2} '{fMain}'"),
                expand("{dGenDel} '{fMain}'"),
                expand("{dLoose} NULL"),
                expand("{dPhys} '{cPhys}'"),       // its folder merged into the collection
                expand("{dSource} '{fMain}'"),
                expand("{dSrcDel} '{fMain}'"),
            }));
}

TEST_F(SubjectsMigration, ListsEveryChoiceWithItsReasonAndDetail) {
  EXPECT_EQ(
      rows("SELECT entity_kind || ' ' || entity_id || ' ' || reason || ' ' || detail_json || ' ' "
           "|| quote(dismissed_at) FROM subject_filing_reviews ORDER BY rowid"),
      (std::vector<std::string>{
          expand(R"(subject {cBio} same_name_not_merged {"origin":"collection"} NULL)"),
          expand(R"(subject {fBio1} same_name_not_merged {"origin":"folder"} NULL)"),
          expand(R"(subject {fBio2} same_name_not_merged {"origin":"folder"} NULL)"),
          expand(R"(deck {dBundleA} moved_to_collection_subject {"folderSubjectId":"{fMain}","subjectIds":["{colA}"]} NULL)"),
          expand(R"(deck {dBundleBC} bundle_of_several_collections {"folderSubjectId":null,"subjectIds":["{colC}","{colB}"]} NULL)"),
          expand(R"(deck {dD4} moved_to_document_subject {"folderSubjectId":"{fMain}","subjectIds":["{colA}"]} NULL)"),
          expand(R"(deck {dD5} documents_in_several_subjects {"folderSubjectId":"{fMain}","subjectIds":["{colA}","{fMain}"]} NULL)"),
          expand(R"(deck {dD6} documents_in_several_subjects {"folderSubjectId":null,"subjectIds":["{colB}","{colA}"]} NULL)"),
          expand(R"(document {doc1} in_several_collections {"droppedSubjectIds":["{colB}"],"droppedRangeCount":2} NULL)"),
          expand(R"(document {doc2} followed_generated_deck {"deckId":"{dGen2}"} NULL)"),
          expand(R"(document {doc4} in_several_collections {"droppedSubjectIds":["{colC}"],"droppedRangeCount":0} NULL)"),
          expand(R"(note {nK10} card_mismatch {"originalNoteId":"{nS2}"} NULL)"),
          expand(R"(note {nK2} copy_edited {"originalNoteId":"{nS2}"} NULL)"),
          expand(R"(note {nK3} original_missing {"originalNoteId":"{nGone}"} NULL)"),
          expand(R"(note {nK4} original_archived {"originalNoteId":"{nS4}"} NULL)"),
          expand(R"(note {nK5} card_mismatch {"originalNoteId":"{nS2}"} NULL)"),
          expand(R"(note {nK6} ambiguous_origin {"originalNoteId":"{nS2}"} NULL)"),
          expand(R"(note {nK7} ambiguous_origin {"originalNoteId":"{nK1}"} NULL)"),
          expand(R"(note {nK9} original_missing {"originalNoteId":"{nS9}"} NULL)"),
      }));
}

TEST_F(SubjectsMigration, CopiesFoldIntoTheirSourcesWithTheNewestSchedule) {
  EXPECT_EQ(rows("SELECT retired_card_id || ' ' || surviving_card_id || ' ' || retired_note_id || "
                 "' ' || surviving_note_id || ' ' || reason || ' ' || copied_at FROM card_merges "
                 "ORDER BY retired_card_id"),
            (std::vector<std::string>{
                expand("{cnK11f} {cnS11f} {nK11} {nS11} collection_copy 70"),
                expand("{cnK1f} {cnS1f} {nK1} {nS1} collection_copy 60"),
                expand("{cnK1r} {cnS1r} {nK1} {nS1} collection_copy 60"),
            }));
  const std::string schedule_row =
      "SELECT card_id || ' ' || state || ' ' || due_at || ' ' || stability || ' ' || reps || ' ' || "
      "last_review_at || ' ' || updated_at || ' ' || revision FROM card_schedules WHERE card_id IN "
      "('{cnS1f}', '{cnS1r}', '{cnS11f}', '{cnK1f}') ORDER BY card_id";
  EXPECT_EQ(rows(schedule_row),
            (std::vector<std::string>{
                // Untouched: the copy keeps its own row.
                expand("{cnK1f} 2 2000 1.5 7 1990 1990 5"),
                // The tie went to the surviving card.
                expand("{cnS11f} 2 5000 1.5 1 4990 4990 1"),
                // The copy was studied last: its schedule, one revision above the highest.
                expand("{cnS1f} 2 2000 1.5 7 1990 1990 6"),
                // The source was studied after its copy's reset: unchanged.
                expand("{cnS1r} 2 3000 1.5 4 2990 2990 2"),
            }));

  // The copy retired into its source's deck with its cards and their history; its tags joined
  // the source's.
  EXPECT_EQ(rows("SELECT id || ' ' || deck_id || ' ' || quote(deleted_at) || ' ' || revision "
                 "FROM notes WHERE id IN ('{nK1}', '{nK8}', '{nK2}') ORDER BY id"),
            (std::vector<std::string>{expand("{nK1} {dSource} 80 2"),
                                      expand("{nK2} {dBundleA} NULL 2"),
                                      expand("{nK8} {dBundleBC} 90 1")}));
  EXPECT_EQ(rows("SELECT id || ' ' || deck_id || ' ' || quote(deleted_at) FROM cards WHERE "
                 "note_id = '{nK1}' ORDER BY id"),
            (std::vector<std::string>{expand("{cnK1f} {dSource} 81"),
                                      expand("{cnK1r} {dSource} 82")}));
  EXPECT_EQ(rows("SELECT id FROM review_events WHERE card_id = '{cnK1f}'"),
            std::vector<std::string>{expand("{rv2}")});
  EXPECT_EQ(rows("SELECT tag_id FROM note_tags WHERE note_id = '{nS1}' ORDER BY tag_id"),
            (std::vector<std::string>{expand("{tg1}"), expand("{tg2}")}));

  // The shared bundle deck has no live note left and is archived; the other keeps its copies.
  EXPECT_EQ(rows("SELECT id || ' ' || quote(archived_at) || ' ' || revision FROM decks WHERE id "
                 "IN ('{dBundleA}', '{dBundleBC}') ORDER BY id"),
            (std::vector<std::string>{expand("{dBundleA} NULL 1"),
                                      expand("{dBundleBC} 80 2")}));
}

TEST_F(SubjectsMigration, TwoRunsOnTheSameRowsGiveTheSameLibrary) {
  testing::TempDir other;
  migrate_fixture(other.file("library.sqlite3"));
  const auto first = dump(folder_->file("library.sqlite3"));
  const auto second = dump(other.file("library.sqlite3"));
  EXPECT_GT(first.size(), 200u);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace varnel::library
