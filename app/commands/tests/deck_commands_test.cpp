// Decks through the command path: creation, editing under the deck revision, archiving with its
// card suspension and search index, and the list every deck screen reads.

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "app/commands/tests/deck_library_fixture.hpp"

namespace varnel::app::commands::testing {
namespace {

class DeckCommands : public ::testing::Test {
 protected:
  DeckLibrary library;

  json::Value create(const std::string& name) { return library.ok("create_deck", {{"input", {{"name", name}}}}); }

  // A note of the deck with one card; `due_at` adds a schedule row, `tag` a tag.
  void add_card(const std::string& id, const std::string& deck, std::optional<std::int64_t> due_at,
                const std::string& front = "front") {
    library.exec("INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, created_at, updated_at)"
                 " VALUES ('" + id + "', '" + deck + "', '{}', '{}', '" + front + "', 'back', 0, 0);"
                 "INSERT INTO cards (id, note_id, deck_id, created_at, updated_at) VALUES ('" + id + "', '" + id +
                 "', '" + deck + "', 0, 0)");
    if (due_at) {
      library.exec("INSERT INTO card_schedules (card_id, state, due_at, last_review_at, scheduler_name, "
                   "scheduler_version, updated_at) VALUES ('" + id + "', 2, " + std::to_string(*due_at) +
                   ", 0, 'fsrs', 'test', 0)");
    }
  }
  void tag(const std::string& note, const std::string& tag_id, const std::string& name) {
    library.exec("INSERT OR IGNORE INTO tags (id, name, normalized_name, created_at, updated_at) VALUES ('" + tag_id +
                 "', '" + name + "', '" + name + "', 0, 0);"
                 "INSERT INTO note_tags (note_id, tag_id) VALUES ('" + note + "', '" + tag_id + "')");
  }
};

std::string hex_id(char digit) { return std::string(32, digit); }

const std::pair<std::string, std::string> kDeckChanged{
    "deck_changed", "This deck changed in another window. Reload it and try again."};

TEST_F(DeckCommands, CreatingTrimsPlacesAfterTheLiveDecksAndRaisesTheOrganisationRevision) {
  const std::int64_t before = library.organization_revision();
  library.set_now(5'000);
  const json::Value created = library.ok("create_deck", {{"input", {{"name", "  Biology \t"}, {"description", nullptr}}}});
  EXPECT_EQ(created["name"], "Biology");
  EXPECT_EQ(created["description"], "");
  EXPECT_EQ(created["archivedAt"], nullptr);
  EXPECT_EQ(created["createdAt"], 5'000);
  EXPECT_EQ(created["updatedAt"], 5'000);
  EXPECT_EQ(created["revision"], 1);
  EXPECT_EQ(created["sourceNoteCount"], 0);
  EXPECT_EQ(library.organization_revision(), before + 1);
  EXPECT_EQ(library.ok("get_deck", {{"deckId", created["id"]}}), created) << "the reply is the stored deck";

  // Live decks count (archived ones too), deleted ones do not.
  const std::string second = create("Second")["id"];
  const std::string third = create("Third")["id"];
  library.exec("UPDATE decks SET sort_order = 7, archived_at = 1 WHERE id = '" + second + "';"
               "UPDATE decks SET sort_order = 20, deleted_at = 1 WHERE id = '" + third + "'");
  const std::string fourth = create("Fourth")["id"];
  EXPECT_EQ(library.query_int("SELECT sort_order FROM decks WHERE id = '" + fourth + "'"), 8);

  // Characters are counted, not bytes: 200 four-byte characters are a valid name.
  std::string emoji;
  for (int i = 0; i < 200; ++i) emoji += "\xF0\x9F\x90\x99";
  EXPECT_EQ(create(" " + emoji + " ")["name"], emoji);
}

TEST_F(DeckCommands, RefusesBadInputBeforeTouchingTheLibrary) {
  const std::string deck = create("Deck")["id"];
  const std::int64_t revision = library.organization_revision();
  struct Case {
    std::string command;
    json::Value args;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"create_deck", {{"input", {{"name", " \t "}}}}, "invalid_deck_name", "Enter a name for the deck."},
      {"create_deck", {{"input", {{"name", std::string(201, 'a')}}}}, "invalid_deck_name",
       "Deck names cannot exceed 200 characters."},
      {"create_deck", {{"input", {{"name", "x"}, {"description", std::string(2001, 'd')}}}},
       "invalid_deck_description", "Deck descriptions cannot exceed 2000 characters."},
      // The name is checked before the revision.
      {"update_deck", {{"input", {{"deckId", deck}, {"name", ""}, {"revision", 0}}}}, "invalid_deck_name",
       "Enter a name for the deck."},
      {"update_deck", {{"input", {{"deckId", deck}, {"name", "x"}, {"revision", 0}}}}, "invalid_revision",
       "The deck revision is invalid."},
      {"update_deck", {{"input", {{"deckId", "deck"}, {"name", "x"}, {"revision", 1}}}}, "invalid_identifier",
       "The deck identifier is invalid."},
      {"set_deck_archived", {{"input", {{"deckId", deck}, {"revision", 0}, {"archived", true}}}}, "invalid_revision",
       "The deck revision is invalid."},
      {"set_deck_archived", {{"input", {{"deckId", hex_id('g')}, {"revision", 1}, {"archived", true}}}},
       "invalid_identifier", "The deck identifier is invalid."},
      {"get_deck", {{"deckId", deck.substr(1)}}, "invalid_identifier", "The deck identifier is invalid."},
      {"get_deck", {{"deckId", hex_id('a')}}, "deck_not_found", "That deck no longer exists."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library.refused(c.command, c.args), std::pair(c.code, c.message)) << c.command << " " << c.args.dump();
  }
  // Arguments that do not decode are refused as text, before any operation.
  for (const json::Value& args :
       {json::Value{{"input", {{"deckId", deck}, {"revision", 1}, {"archived", "true"}}}},
        json::Value{{"input", {{"deckId", deck}, {"revision", 1}, {"archived", true}, {"extra", 1}}}}}) {
    const CallOutcome outcome = library.harness.call("set_deck_archived", args);
    EXPECT_FALSE(outcome.resolved);
    EXPECT_TRUE(outcome.rejection_text().has_value()) << outcome.value.dump();
  }
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM decks"), 1);
  EXPECT_EQ(library.query_int("SELECT revision FROM decks"), 1);
  EXPECT_EQ(library.organization_revision(), revision);
}

TEST_F(DeckCommands, TwoWindowsEditingOneDeckTheStaleOneIsRefused) {
  const json::Value deck = create("Deck");
  const json::Value first =
      library.ok("update_deck", {{"input", {{"deckId", deck["id"]}, {"name", "First"}, {"revision", 1}}}});
  EXPECT_EQ(first["revision"], 2);
  EXPECT_EQ(library.refused("update_deck", {{"input", {{"deckId", deck["id"]},
                                                       {"name", "Second"},
                                                       {"description", "lost"},
                                                       {"revision", 1}}}}),
            kDeckChanged);
  EXPECT_EQ(library.ok("get_deck", {{"deckId", deck["id"]}}), first);

  // The same values again still advance the revision; a deleted deck reads as changed.
  EXPECT_EQ(library.ok("update_deck", {{"input", {{"deckId", deck["id"]}, {"name", "First"}, {"revision", 2}}}})
                ["revision"],
            3);
  library.exec("UPDATE decks SET deleted_at = 1");
  EXPECT_EQ(library.refused("update_deck", {{"input", {{"deckId", deck["id"]}, {"name", "x"}, {"revision", 3}}}})
                .first,
            "deck_changed");
  EXPECT_EQ(library.refused("get_deck", {{"deckId", deck["id"]}}).first, "deck_not_found");
}

TEST_F(DeckCommands, ListsActiveDecksFirstThenByPositionNameAndAgeWithTheirCounts) {
  EXPECT_EQ(library.ok("list_decks", {{"input", 1}}), json::Value::array()) << "an extra key is ignored";
  library.set_now(10'000);
  const std::string archived = create("Archived")["id"];
  const std::string beta = create("beta")["id"];
  const std::string alpha = create("Alpha")["id"];
  const std::string alpha_later = create("alpha")["id"];
  library.exec("UPDATE decks SET sort_order = 0; UPDATE decks SET created_at = 2 WHERE id = '" + alpha_later +
               "'; UPDATE decks SET created_at = 1 WHERE id = '" + alpha + "'; UPDATE decks SET archived_at = 5 "
               "WHERE id = '" + archived + "'");

  // beta: two live notes; one card due, one due later, one without a schedule, one suspended and
  // due, one of a deleted note, and one that carries another deck's id.
  add_card(hex_id('1'), beta, 9'000);
  add_card(hex_id('2'), beta, 20'000);
  library.exec("INSERT INTO cards (id, note_id, deck_id, direction, created_at, updated_at) VALUES ('" + hex_id('3') +
               "', '" + hex_id('1') + "', '" + beta + "', 'reverse', 0, 0)");
  library.exec("INSERT INTO cards (id, note_id, deck_id, template_ordinal, created_at, updated_at, suspended_at) "
               "VALUES ('" + hex_id('4') + "', '" + hex_id('2') + "', '" + beta + "', 1, 0, 0, 1);"
               "INSERT INTO card_schedules (card_id, state, due_at, last_review_at, scheduler_name, "
               "scheduler_version, updated_at) VALUES ('" + hex_id('4') + "', 2, 0, 0, 'fsrs', 'test', 0)");
  add_card(hex_id('5'), beta, 0);
  library.exec("UPDATE notes SET deleted_at = 1 WHERE id = '" + hex_id('5') + "'");
  library.exec("INSERT INTO cards (id, note_id, deck_id, template_ordinal, created_at, updated_at) VALUES ('" +
               hex_id('6') + "', '" + hex_id('2') + "', '" + alpha + "', 2, 0, 0)");
  add_card(hex_id('7'), archived, 0);

  const json::Value listed = library.ok("list_decks");
  std::vector<std::string> order;
  for (const auto& deck : listed) order.push_back(deck["id"]);
  EXPECT_EQ(order, (std::vector<std::string>{alpha, alpha_later, beta, archived}));
  const json::Value& beta_summary = listed[2];
  EXPECT_EQ(beta_summary["sourceNoteCount"], 2);
  EXPECT_EQ(beta_summary["generatedCardCount"], 4);
  EXPECT_EQ(beta_summary["studyableDueCount"], 1);
  EXPECT_EQ(listed[3]["sourceNoteCount"], 1);
  EXPECT_EQ(listed[3]["studyableDueCount"], 0) << "an archived deck has nothing due";
  EXPECT_EQ(listed[0]["generatedCardCount"], 0) << "a card counts only with a note of its own deck";
}

TEST_F(DeckCommands, ArchivingSuspendsCardsAndLeavesSearchUntilTheDeckReturns) {
  const json::Value deck = create("Deck");
  const std::string id = deck["id"];
  add_card(hex_id('1'), id, 0, "first");
  add_card(hex_id('2'), id, 0, "second");
  tag(hex_id('1'), hex_id('f'), "cells");
  const std::int64_t before = library.organization_revision();

  library.set_now(50'000);
  const json::Value archived =
      library.ok("set_deck_archived", {{"input", {{"deckId", id}, {"revision", 1}, {"archived", true}}}});
  EXPECT_EQ(archived["archivedAt"], 50'000);
  EXPECT_EQ(archived["revision"], 2);
  EXPECT_EQ(archived["studyableDueCount"], 0);
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM cards WHERE archive_suspended_at = 50000"), 2);
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM card_search_fts WHERE deck_id = '" + id + "'"), 0);
  EXPECT_EQ(library.organization_revision(), before + 1);
  create("Later");
  EXPECT_EQ(library.ok("list_decks").back()["id"], id) << "archived decks follow the active ones";

  // Already archived: nothing changes.
  EXPECT_EQ(library.ok("set_deck_archived", {{"input", {{"deckId", id}, {"revision", 2}, {"archived", true}}}}),
            archived);
  EXPECT_EQ(library.refused("set_deck_archived", {{"input", {{"deckId", id}, {"revision", 1}, {"archived", false}}}})
                .first,
            "deck_changed");

  // While archived, a card is deleted and a note edited; unarchiving indexes the current text
  // and tags, and the deleted card keeps its suspension.
  library.exec("UPDATE cards SET deleted_at = 1 WHERE id = '" + hex_id('2') + "';"
               "UPDATE notes SET front_text = 'edited' WHERE id = '" + hex_id('1') + "'");
  library.set_now(60'000);
  const json::Value restored =
      library.ok("set_deck_archived", {{"input", {{"deckId", id}, {"revision", 2}, {"archived", false}}}});
  EXPECT_EQ(restored["archivedAt"], nullptr);
  EXPECT_EQ(restored["revision"], 3);
  EXPECT_EQ(restored["studyableDueCount"], 1);
  EXPECT_EQ(library.query_texts("SELECT id FROM cards WHERE archive_suspended_at IS NOT NULL"),
            std::vector<std::string>{hex_id('2')});
  EXPECT_EQ(library.query_texts("SELECT question || '|' || tags FROM card_search_fts WHERE card_search_fts MATCH "
                                "'edited' AND deck_id = '" + id + "'"),
            std::vector<std::string>{"edited|cells"});
  EXPECT_EQ(library.query_int("SELECT COUNT(*) FROM card_search_fts WHERE deck_id = '" + id + "'"), 2);
  EXPECT_EQ(library.organization_revision(), before + 3);

  library.exec("UPDATE decks SET deleted_at = 1 WHERE id = '" + id + "'");
  EXPECT_EQ(library.refused("set_deck_archived", {{"input", {{"deckId", id}, {"revision", 3}, {"archived", true}}}})
                .first,
            "deck_not_found");
}

}  // namespace
}  // namespace varnel::app::commands::testing
