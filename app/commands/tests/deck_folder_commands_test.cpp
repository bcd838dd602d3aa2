// The deck library organisation through the command path: the organisation revision that every
// reorganisation quotes, folders, and the 1000-step renumbering of the groups a move touches.

#include <future>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands/tests/deck_library_fixture.hpp"

namespace varnel::app::commands::testing {
namespace {

using Refusal = std::pair<std::string, std::string>;

const Refusal kOrganizationChanged{"library_organization_changed",
                                   "The deck library organization changed. Reload it and try again."};
const Refusal kInvalidTarget{"invalid_library_target", "The requested library position is no longer available."};
const Refusal kFolderChanged{"deck_folder_changed", "This folder changed in another window. Reload it and try again."};
const Refusal kFolderNotFound{"deck_folder_not_found", "That deck folder no longer exists."};

class DeckFolderCommands : public ::testing::Test {
 protected:
  DeckLibrary library;

  std::int64_t revision() { return library.organization_revision(); }

  json::Value create_folder(const std::string& name) {
    return library.ok("create_deck_folder",
                      {{"input", {{"name", name}, {"expectedOrganizationRevision", revision()}}}});
  }
  std::string folder(const std::string& name) {
    const json::Value organization = create_folder(name);
    return organization["folders"].back()["id"];
  }
  std::string deck(const std::string& name) {
    return library.ok("create_deck", {{"input", {{"name", name}}}})["id"];
  }
  json::Value move_deck(const std::string& deck_id, std::optional<std::string> folder_id, std::int64_t index) {
    json::Value input = {{"deckId", deck_id}, {"targetIndex", index}, {"expectedOrganizationRevision", revision()}};
    if (folder_id) input["targetFolderId"] = *folder_id;
    return library.ok("move_deck_in_library", {{"input", input}});
  }

  // Each group of the reply's placements as deck id → position, in reply order.
  static std::vector<std::pair<std::string, std::int64_t>> group(const json::Value& organization,
                                                                 const json::Value& folder_id) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& placement : organization["placements"]) {
      if (placement["folderId"] == folder_id) out.emplace_back(placement["deckId"], placement["sortOrder"]);
    }
    return out;
  }
};

TEST_F(DeckFolderCommands, AnEmptyLibraryAnswersItsRevisionAndNothingElse) {
  const json::Value organization = library.ok("get_deck_library_organization");
  EXPECT_EQ(organization, (json::Value{{"revision", revision()},
                                       {"folders", json::Value::array()},
                                       {"placements", json::Value::array()}}));
}

TEST_F(DeckFolderCommands, TwoWindowsQuotingOneRevisionOnlyOneChangesTheLibrary) {
  const std::int64_t seen = revision();
  auto request = [&](const std::string& name) {
    return library.harness.send(
        "create_deck_folder", json::Value{{"input", {{"name", name}, {"expectedOrganizationRevision", seen}}}});
  };
  auto first = request("From the first window");
  auto second = request("From the second window");
  std::vector<CallOutcome> outcomes;
  outcomes.push_back(first.get());
  outcomes.push_back(second.get());
  int accepted = 0;
  for (const CallOutcome& outcome : outcomes) {
    if (outcome.resolved) {
      ++accepted;
      EXPECT_EQ(outcome.value["revision"], seen + 1);
      EXPECT_EQ(outcome.value["folders"].size(), 1u);
    } else {
      auto error = outcome.command_error();
      ASSERT_TRUE(error.has_value()) << outcome.value.dump();
      EXPECT_EQ(Refusal(error->code, error->message), kOrganizationChanged);
    }
  }
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM document_collections"), 1);
  EXPECT_EQ(revision(), seen + 1);

  // A deck appearing or leaving the active decks moves the revision too, so a quote taken before
  // it is stale.
  const std::int64_t before_deck = revision();
  deck("New deck");
  EXPECT_EQ(library.refused("create_deck_folder",
                            {{"input", {{"name", "Late"}, {"expectedOrganizationRevision", before_deck}}}}),
            kOrganizationChanged);
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM document_collections"), 1);
}

TEST_F(DeckFolderCommands, RefusesBadInputWithItsOwnErrorsBeforeAnyChange) {
  const std::string id = folder("Folder");
  const std::int64_t seen = revision();
  struct Case {
    std::string command;
    json::Value input;
    Refusal refusal;
  };
  const std::vector<Case> cases = {
      {"create_deck_folder", {{"name", "   "}, {"expectedOrganizationRevision", seen}},
       {"invalid_deck_folder_name", "Enter a name for the folder."}},
      {"create_deck_folder", {{"name", std::string(121, 'n')}, {"expectedOrganizationRevision", seen}},
       {"invalid_deck_folder_name", "Folder names cannot exceed 120 characters."}},
      {"create_deck_folder", {{"name", "x"}, {"expectedOrganizationRevision", 0}},
       {"invalid_revision", "The library organization revision is invalid."}},
      {"update_deck_folder", {{"folderId", id}, {"name", "x"}, {"revision", 0}, {"expectedOrganizationRevision", seen}},
       {"invalid_revision", "The deck folder revision is invalid."}},
      {"update_deck_folder",
       {{"folderId", "zz" + id.substr(2)}, {"name", "x"}, {"revision", 1}, {"expectedOrganizationRevision", seen}},
       {"invalid_identifier", "The deck folder identifier is invalid."}},
      {"delete_deck_folder", {{"folderId", id.substr(1)}, {"revision", 1}, {"expectedOrganizationRevision", seen}},
       {"invalid_identifier", "The deck folder identifier is invalid."}},
      {"move_deck_folder", {{"folderId", id}, {"targetIndex", -1}, {"expectedOrganizationRevision", seen}},
       kInvalidTarget},
      {"move_deck_in_library", {{"deckId", "d"}, {"targetIndex", 0}, {"expectedOrganizationRevision", seen}},
       {"invalid_identifier", "The deck identifier is invalid."}},
      {"move_deck_in_library", {{"deckId", id}, {"targetIndex", 0}, {"expectedOrganizationRevision", seen + 1}},
       kOrganizationChanged},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library.refused(c.command, {{"input", c.input}}), c.refusal) << c.command << " " << c.input.dump();
  }
  EXPECT_EQ(revision(), seen);
  EXPECT_EQ(library.query_texts("SELECT name FROM document_collections"), std::vector<std::string>{"Folder"});

  // 120 characters with blanks around them are stored without the blanks.
  const json::Value created = create_folder("\t" + std::string(120, 'n') + " ");
  EXPECT_EQ(created["folders"].back()["name"], std::string(120, 'n'));
}

TEST_F(DeckFolderCommands, FoldersAreAppendedAndRenumberedWhenMoved) {
  const std::string first = folder("First");
  const std::string second = folder("Second");
  library.exec("UPDATE document_collections SET sort_order = 2500 WHERE id = '" + second + "'");
  library.set_now(77'000);
  json::Value organization = create_folder("Third");
  const std::string third = organization["folders"].back()["id"];
  EXPECT_EQ(organization["folders"].back()["sortOrder"], 3500);

  // Index 2 among the two others is the end; the whole list is written 1000, 2000, 3000, and
  // only rows whose key changed take the time.
  library.set_now(88'000);
  const std::int64_t seen = revision();
  organization = library.ok("move_deck_folder", {{"input", {{"folderId", first},
                                                            {"targetIndex", 2},
                                                            {"expectedOrganizationRevision", seen}}}});
  EXPECT_EQ(organization["revision"], seen + 1);
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>> folders;
  for (const auto& f : organization["folders"]) {
    folders.emplace_back(f["id"], f["sortOrder"], f["updatedAt"], f["revision"]);
  }
  EXPECT_EQ(folders, (std::vector<std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>>{
                         {second, 1000, 88'000, 1}, {third, 2000, 88'000, 1}, {first, 3000, 88'000, 1}}));
  organization = library.ok("move_deck_folder", {{"input", {{"folderId", second},
                                                            {"targetIndex", 0},
                                                            {"expectedOrganizationRevision", seen + 1}}}});
  EXPECT_EQ(organization["folders"][0]["updatedAt"], 88'000) << "a key that stays is not rewritten";

  EXPECT_EQ(library.refused("move_deck_folder", {{"input", {{"folderId", first},
                                                            {"targetIndex", 3},
                                                            {"expectedOrganizationRevision", seen + 2}}}}),
            kInvalidTarget);
  EXPECT_EQ(library.refused("move_deck_folder", {{"input", {{"folderId", std::string(32, 'a')},
                                                            {"targetIndex", 0},
                                                            {"expectedOrganizationRevision", seen + 2}}}}),
            kFolderNotFound);
  EXPECT_EQ(revision(), seen + 2);
}

TEST_F(DeckFolderCommands, MovingADeckRenumbersTheGroupsItLeavesAndJoinsOnly) {
  const std::string a = folder("A");
  const std::string b = folder("B");
  const std::string a1 = deck("a1"), a2 = deck("a2"), a3 = deck("a3"), b1 = deck("b1"), loose = deck("loose");
  move_deck(a1, a, 0);
  move_deck(a2, a, 1);
  move_deck(a3, a, 2);
  move_deck(b1, b, 0);
  library.exec("UPDATE decks SET sort_order = 4242, updated_at = 1 WHERE id = '" + b1 + "'");

  library.set_now(99'000);
  json::Value organization = move_deck(a3, a, 0);
  using Group = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(group(organization, a), (Group{{a3, 1000}, {a1, 2000}, {a2, 3000}}));
  EXPECT_EQ(group(organization, b), (Group{{b1, 4242}}));
  EXPECT_EQ(library.query_int("SELECT updated_at FROM decks WHERE id = '" + b1 + "'"), 1) << "other groups stay";
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM decks WHERE updated_at = 99000"), 3);

  organization = move_deck(a1, b, 1);
  EXPECT_EQ(group(organization, a), (Group{{a3, 1000}, {a2, 2000}}));
  EXPECT_EQ(group(organization, b), (Group{{b1, 1000}, {a1, 2000}}));

  organization = move_deck(a2, std::nullopt, 0);
  EXPECT_EQ(group(organization, nullptr), (Group{{a2, 1000}, {loose, 2000}}));
  EXPECT_EQ(group(organization, a), (Group{{a3, 1000}}));
  // Placements list the filed groups by folder id, then the decks in no folder.
  std::vector<json::Value> folders_in_order;
  for (const auto& placement : organization["placements"]) {
    if (folders_in_order.empty() || folders_in_order.back() != placement["folderId"]) {
      folders_in_order.push_back(placement["folderId"]);
    }
  }
  EXPECT_EQ(folders_in_order, (std::vector<json::Value>{std::min(a, b), std::max(a, b), nullptr}));

  // The index counts the other decks of the target group; one past them is refused.
  const std::int64_t seen = revision();
  EXPECT_EQ(library.refused("move_deck_in_library", {{"input", {{"deckId", a3},
                                                                {"targetFolderId", b},
                                                                {"targetIndex", 3},
                                                                {"expectedOrganizationRevision", seen}}}}),
            kInvalidTarget);
  EXPECT_EQ(library.refused("move_deck_in_library", {{"input", {{"deckId", a3},
                                                                {"targetFolderId", std::string(32, 'b')},
                                                                {"targetIndex", 0},
                                                                {"expectedOrganizationRevision", seen}}}}),
            kFolderNotFound);
  EXPECT_EQ(revision(), seen);

  // An archived deck keeps its place and moves; a deleted one has no place and cannot move.
  library.ok("set_deck_archived", {{"input", {{"deckId", a3}, {"revision", 1}, {"archived", true}}}});
  EXPECT_EQ(group(library.ok("get_deck_library_organization"), a), (Group{{a3, 1000}}));
  EXPECT_EQ(group(move_deck(a3, b, 0), b), (Group{{a3, 1000}, {b1, 2000}, {a1, 3000}}));
  library.exec("UPDATE decks SET deleted_at = 1 WHERE id = '" + b1 + "'");
  EXPECT_EQ(library.refused("move_deck_in_library", {{"input", {{"deckId", b1},
                                                                {"targetIndex", 0},
                                                                {"expectedOrganizationRevision", revision()}}}}),
            Refusal("deck_not_found", "That deck no longer exists."));
  EXPECT_EQ(group(library.ok("get_deck_library_organization"), b), (Group{{a3, 1000}, {a1, 3000}}));
}

TEST_F(DeckFolderCommands, DeletingAFolderFilesItsDecksAfterTheLooseOnes) {
  const std::string kept = folder("Kept");
  const std::string gone = folder("Gone");
  const std::string loose1 = deck("loose1"), loose2 = deck("loose2"), x = deck("x"), y = deck("y");
  move_deck(y, gone, 0);
  move_deck(x, gone, 1);
  // The loose decks keep their own order, whatever it is.
  library.exec("UPDATE decks SET sort_order = 5 WHERE id = '" + loose2 + "'");

  // Renamed from another window first: the stale revision is refused.
  const json::Value renamed = library.ok(
      "update_deck_folder",
      {{"input", {{"folderId", gone}, {"name", " Renamed "}, {"revision", 1}, {"expectedOrganizationRevision", revision()}}}});
  EXPECT_EQ(renamed["folders"][1]["name"], "Renamed");
  EXPECT_EQ(renamed["folders"][1]["revision"], 2);
  EXPECT_EQ(library.refused("delete_deck_folder", {{"input", {{"folderId", gone},
                                                              {"revision", 1},
                                                              {"expectedOrganizationRevision", revision()}}}}),
            kFolderChanged);

  // A folder with a document filed to it stays, and so does everything else.
  library.exec("INSERT INTO documents (id, title, original_filename, mime_type, byte_size, sha256, "
               "source_relative_path, lifecycle_state, created_at, updated_at, subject_id) VALUES ('" +
               std::string(32, 'd') + "', 'Doc', 'doc.pdf', 'application/pdf', 1, '" + std::string(64, 'e') +
               "', 'documents/doc.pdf', 'ready', 0, 0, '" + kept + "')");
  const std::int64_t seen = revision();
  EXPECT_EQ(library.refused("delete_deck_folder",
                            {{"input", {{"folderId", kept}, {"revision", 1}, {"expectedOrganizationRevision", seen}}}}),
            Refusal("deck_folder_holds_documents",
                    "This folder also holds documents or study materials. Delete it from Documents instead."));
  EXPECT_EQ(revision(), seen);

  const json::Value organization = library.ok(
      "delete_deck_folder", {{"input", {{"folderId", gone}, {"revision", 2}, {"expectedOrganizationRevision", seen}}}});
  EXPECT_EQ(organization["revision"], seen + 1);
  EXPECT_EQ(organization["folders"].size(), 1u);
  using Group = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(group(organization, nullptr), (Group{{loose2, 1000}, {loose1, 2000}, {y, 3000}, {x, 4000}}));
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM decks WHERE deleted_at IS NULL"), 4);

  // The other window still shows the folder.
  EXPECT_EQ(library.refused("update_deck_folder", {{"input", {{"folderId", gone},
                                                              {"name", "Again"},
                                                              {"revision", 2},
                                                              {"expectedOrganizationRevision", revision()}}}}),
            kFolderChanged);
  EXPECT_EQ(library.refused("delete_deck_folder", {{"input", {{"folderId", gone},
                                                              {"revision", 2},
                                                              {"expectedOrganizationRevision", revision()}}}}),
            kFolderNotFound);
}

TEST_F(DeckFolderCommands, TheLibraryHoldsAtMostFiveHundredFolders) {
  library.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
               "INSERT INTO document_collections (id, name, sort_order, created_at, updated_at, revision) "
               "SELECT printf('%032x', i), 'S' || i, i * 1000, 0, 0, 1 FROM n");
  EXPECT_EQ(create_folder("Five hundredth")["folders"].size(), 500u);
  const std::int64_t seen = revision();
  EXPECT_EQ(library.refused("create_deck_folder",
                            {{"input", {{"name", "One more"}, {"expectedOrganizationRevision", seen}}}}),
            Refusal("too_many_subjects", "The library cannot hold more than 500 subjects."));
  EXPECT_EQ(revision(), seen);
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM document_collections"), 500);
}

}  // namespace
}  // namespace varnel::app::commands::testing
