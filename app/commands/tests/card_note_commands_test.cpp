// Card notes through the command path: create, update, load and preview, with the rows the
// saves leave in notes, cards, card_schedules, note_tags and note_assets.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/commands/declarations/study_content.hpp"
#include "app/commands/study_content_commands.hpp"
#include "app/commands/tests/command_harness.hpp"
#include "study/cards/presentation.hpp"
#include "study/scheduling/tests/study_library.hpp"

namespace varnel::app::commands {
namespace {

using testing::CommandHarness;
using testing::error_code;

const std::string kDeck = std::string(31, '0') + "d";
const std::string kOtherDeck = std::string(31, '0') + "e";
const std::string kImage = std::string(31, '0') + "a";

json::Value doc(const std::string& text) { return study::cards::plain_text_document(text); }

class CardNoteCommands : public ::testing::Test {
 protected:
  CardNoteCommands() : harness({}, register_study_content_commands) {
    library.add_deck(kDeck);
    library.add_deck(kOtherDeck, "Other");
    harness.app->manage(std::make_shared<library::Database>(library.db()));
  }

  json::Value ok(const std::string& command, json::Value args) {
    auto outcome = harness.call(command, std::move(args));
    EXPECT_TRUE(outcome.resolved) << command << ": " << outcome.value.dump();
    return outcome.value;
  }
  std::int64_t count(const std::string& sql) { return library.query_int(sql); }

  json::Value basic(const json::Value& front, const json::Value& back, bool reverse) {
    return {{"cardType", "basic"}, {"deckId", kDeck}, {"frontDoc", front}, {"backDoc", back},
            {"reverseEnabled", reverse}, {"tags", {"Biology", " cell  Biology "}}};
  }

  study::testing::StudyLibrary library;
  CommandHarness harness;
};

TEST_F(CardNoteCommands, BasicNoteWithReverseOwnsTwoScheduledCardsAndLosesOneWhenReverseIsTurnedOff) {
  auto created = ok("create_card_note", {{"input", basic(doc("Capital of France?"), doc("Paris"), true)}});
  ASSERT_EQ(created["cardType"], "basic");
  const std::string note = created["noteId"];
  EXPECT_EQ(created["revision"], 1);
  EXPECT_EQ(created["generatedCardCount"], 2);
  EXPECT_EQ(created["tags"], json::Value({"Biology", "cell Biology"}));
  EXPECT_EQ(created["frontDoc"], doc("Capital of France?"));
  EXPECT_EQ(created["assets"], json::Value::array());

  const std::string n = "'" + note + "'";
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE id = " + n +
                  " AND note_type = 'basic' AND reverse_enabled = 1 AND cloze_source = '' AND cloze_mode = "
                  "'one_at_a_time' AND front_text = 'Capital of France?' AND length(duplicate_hash) = 16"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cards c JOIN card_schedules s ON s.card_id = c.id WHERE c.note_id = " + n +
                  " AND c.deleted_at IS NULL AND c.deck_id = '" + kDeck + "'"),
            2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_tags WHERE note_id = " + n), 2);

  auto input = basic(doc("Capital of France?"), doc("Paris"), false);
  input["cardType"] = "basic";
  input["noteId"] = note;
  input["revision"] = 1;
  input["deckId"] = kOtherDeck;
  input["tags"] = json::Value::array();
  auto updated = ok("update_card_note", {{"input", input}});
  EXPECT_EQ(updated["revision"], 2);
  EXPECT_EQ(updated["generatedCardCount"], 1);
  EXPECT_EQ(updated["deckId"], kOtherDeck);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE note_id = " + n + " AND direction = 'reverse' AND deleted_at IS "
                  "NOT NULL AND deck_id = '" + kDeck + "'"),
            1)
      << "the soft-deleted reverse card stays in the old deck";
  EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE note_id = " + n + " AND direction = 'forward' AND deleted_at IS "
                  "NULL AND deck_id = '" + kOtherDeck + "'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_schedules s JOIN cards c ON c.id = s.card_id WHERE c.note_id = " + n), 2)
      << "the reverse card keeps its schedule";
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_tags WHERE note_id = " + n), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 0) << "tags no note carries are removed";

  // Turning reverse on again revives the same card.
  const auto reverse_id_count = count("SELECT COUNT(DISTINCT id) FROM cards WHERE note_id = " + n);
  input["revision"] = 2;
  input["reverseEnabled"] = true;
  EXPECT_EQ(ok("update_card_note", {{"input", input}})["generatedCardCount"], 2);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT id) FROM cards WHERE note_id = " + n), reverse_id_count);
}

TEST_F(CardNoteCommands, StaleRevisionsKindChangesAndDeletedNotesAreRefusedWithoutChangingRows) {
  auto created = ok("create_card_note", {{"input", basic(doc("Q"), doc("A"), false)}});
  const std::string note = created["noteId"];
  auto input = basic(doc("Q2"), doc("A2"), true);
  input["noteId"] = note;
  input["revision"] = 1;
  ok("update_card_note", {{"input", input}});

  struct Case {
    std::int64_t revision;
    bool cloze;
    std::string code;
  };
  for (const auto& c : {Case{1, false, "card_changed"}, Case{0, false, "invalid_revision"},
                        Case{2, true, "card_type_locked"}}) {
    json::Value stale = input;
    stale["revision"] = c.revision;
    stale["tags"] = json::Value::array({"New"});
    if (c.cloze) {
      stale = {{"cardType", "cloze"}, {"noteId", note}, {"deckId", kDeck}, {"revision", c.revision},
               {"clozeSource", "{{c1::x}}"}};
    }
    EXPECT_EQ(error_code(harness.call("update_card_note", {{"input", stale}})), c.code);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE id = '" + note + "' AND revision = 2 AND front_text = 'Q2'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE note_id = '" + note + "' AND deleted_at IS NULL"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_tags WHERE note_id = '" + note + "'"), 2);

  // An interactive note is neither kind.
  library.exec("UPDATE notes SET note_type = 'interactive', content_format = 'question-json', front_doc = NULL, "
               "back_doc = NULL, reverse_enabled = 0, question_definition = '{\"schemaVersion\":1}' WHERE id = '" +
               note + "'");
  input["revision"] = 2;
  EXPECT_EQ(error_code(harness.call("update_card_note", {{"input", input}})), "card_type_locked");
  EXPECT_EQ(error_code(harness.call("get_card_note", {{"noteId", note}})), "invalid_card_type");

  library.exec("UPDATE notes SET deleted_at = 1 WHERE id = '" + note + "'");
  EXPECT_EQ(error_code(harness.call("update_card_note", {{"input", input}})), "card_not_found");
  EXPECT_EQ(error_code(harness.call("get_card_note", {{"noteId", note}})), "card_not_found");
}

TEST_F(CardNoteCommands, ClozeNoteStoresItsFirstPresentationAndOneCard) {
  auto created = ok("create_card_note",
                    {{"input", {{"cardType", "cloze"}, {"deckId", kDeck}, {"clozeSource", "{{c2::Paris}} is in {{c1::France}}"}}}});
  ASSERT_EQ(created["cardType"], "cloze");
  EXPECT_EQ(created["clozeMode"], "one_at_a_time");
  EXPECT_EQ(created["generatedCardCount"], 1);
  std::vector<std::string> keys;
  for (const auto& [key, _] : created.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"cardType", "noteId", "deckId", "clozeSource", "clozeMode", "tags",
                                            "generatedCardCount", "createdAt", "updatedAt", "revision"}));
  const std::string n = "'" + std::string(created["noteId"]) + "'";
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE id = " + n + " AND note_type = 'cloze' AND reverse_enabled = 0 AND "
                  "front_text = 'Paris is in [\u2026]' AND back_text LIKE 'France%Complete statement: Paris is in France'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cards c JOIN card_schedules s ON s.card_id = c.id WHERE c.note_id = " + n +
                  " AND c.direction = 'forward' AND c.template_ordinal = 0"),
            1);

  auto all = ok("create_card_note", {{"input", {{"cardType", "cloze"}, {"deckId", kDeck}, {"clozeMode", "all_together"},
                                                {"clozeSource", "{{c1::a}} and {{c2::b}}"}}}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE id = '" + std::string(all["noteId"]) +
                  "' AND front_text = '[\u2026] and [\u2026]' AND cloze_mode = 'all_together'"),
            1);
  EXPECT_EQ(error_code(harness.call("create_card_note", {{"input", {{"cardType", "cloze"}, {"deckId", kDeck},
                                                                    {"clozeSource", "{{c1::x"}}}})),
            "invalid_cloze_marker");
}

TEST_F(CardNoteCommands, DuplicatesAreRefusedWithinADeckUnlessAllowed) {
  const std::string n = ok("create_card_note", {{"input", basic(doc("Capital of France?"), doc("Paris"), false)}})["noteId"];
  // Updating a note without changing it does not collide with itself.
  auto same = basic(doc("Capital of France?"), doc("Paris"), false);
  same["noteId"] = n;
  same["revision"] = 1;
  EXPECT_EQ(ok("update_card_note", {{"input", same}})["revision"], 2);

  auto again = basic(doc("  capital OF france? "), doc("PARIS"), false);
  EXPECT_EQ(error_code(harness.call("create_card_note", {{"input", again}})), "duplicate_card");
  again["allowDuplicate"] = true;
  ok("create_card_note", {{"input", again}});
  again["allowDuplicate"] = false;
  again["deckId"] = kOtherDeck;
  ok("create_card_note", {{"input", again}});

  // The same words with a picture are another card.
  library.exec("INSERT INTO assets (id, original_filename, mime_type, byte_size, relative_path, created_at) VALUES ('" +
               kImage + "', 'map.png', 'image/png', 10, 'assets/map.png', 5)");
  json::Value pictured = doc("Paris");
  pictured["content"].push_back({{"type", "image"}, {"attrs", {{"assetId", kImage}, {"src", "study-asset://" + kImage}}}});
  auto with_image = ok("create_card_note", {{"input", basic(doc("Capital of France?"), pictured, false)}});
  EXPECT_EQ(with_image["assets"].size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_assets WHERE note_id = '" + std::string(with_image["noteId"]) +
                  "' AND asset_id = '" + kImage + "' AND side = 'back'"),
            1);

  // A note saved before fingerprints were stored is still found, and gets its fingerprint.
  library.exec("UPDATE notes SET duplicate_hash = '' WHERE id = '" + n + "'");
  EXPECT_EQ(error_code(harness.call("create_card_note", {{"input", basic(doc("capital of france?"), doc("paris"), false)}})),
            "duplicate_card");
  EXPECT_EQ(count("SELECT length(duplicate_hash) FROM notes WHERE id = '" + n + "'"), 0)
      << "a refused save changes nothing";
  ok("create_card_note", {{"input", basic(doc("Capital of Spain?"), doc("Madrid"), false)}});
  EXPECT_EQ(count("SELECT length(duplicate_hash) FROM notes WHERE id = '" + n + "'"), 16)
      << "a save fills the fingerprints its deck lacks";

}

TEST_F(CardNoteCommands, ArgumentsAndIdentifiersAreCheckedBeforeTheDatabase) {
  EXPECT_EQ(harness.call("create_card_note", json::Value::object()).rejection_text(),
            "invalid args `input` for command `create_card_note`: command create_card_note missing required key input");
  auto extra = basic(doc("Q"), doc("A"), false);
  extra["surprise"] = 1;
  EXPECT_TRUE(harness.call("create_card_note", {{"input", extra}}).rejection_text());
  auto bad_deck = basic(doc("Q"), doc("A"), false);
  bad_deck["deckId"] = "short";
  EXPECT_EQ(harness.call("create_card_note", {{"input", bad_deck}}).command_error(),
            CommandError("invalid_identifier", "The deck identifier is invalid."));
  auto gone = basic(doc("Q"), doc("A"), false);
  gone["deckId"] = std::string(32, 'f');
  EXPECT_EQ(error_code(harness.call("create_card_note", {{"input", gone}})), "deck_not_found");
  EXPECT_EQ(error_code(harness.call("get_card_note", {{"noteId", std::string(31, 'a')}})), "invalid_identifier");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 0);

  auto previews = ok("preview_card_draft", {{"input", {{"cardType", "basic"}, {"frontDoc", doc("Q")},
                                                       {"backDoc", doc("A")}, {"reverseEnabled", true}}}});
  ASSERT_EQ(previews.size(), 2u);
  EXPECT_EQ(previews[1]["presentationKey"], "reverse");
  EXPECT_EQ(previews[1]["frontText"], "A");
}

TEST_F(CardNoteCommands, TheEditorIsWarnedOfNotesWithTheSameTextsNewestFirst) {
  for (int i = 0; i < 25; ++i) {
    library.exec("INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, created_at, updated_at) "
                 "VALUES (printf('%032d', " + std::to_string(i) + "), '" + kDeck + "', '{}', '{}', ' Stra\u00dfe  X', "
                 "'y', 0, " + std::to_string(i) + ")");
  }
  library.exec("UPDATE notes SET deleted_at = 1 WHERE id = printf('%032d', 24)");
  const auto check = [&](const std::string& front, std::optional<std::string> exclude = std::nullopt) {
    json::Value input = {{"deckId", kDeck}, {"frontText", front}, {"backText", "Y"}};
    if (exclude) input["excludeNoteId"] = *exclude;
    return ok("find_duplicate_cards", {{"input", input}});
  };
  auto found = check("stra\u00dfe x");
  ASSERT_EQ(found.size(), 20u);
  EXPECT_EQ(found[0]["noteId"], std::string(30, '0') + "23") << "newest live note first";
  EXPECT_EQ(found[0]["frontText"], " Stra\u00dfe  X") << "stored texts, not normalised ones";
  EXPECT_EQ(check("stra\u00dfe x", std::string(30, '0') + "23")[0]["noteId"], std::string(30, '0') + "22");
  EXPECT_TRUE(check("STRASSE X").empty()) << "lower-casing does not fold the sharp s";
  EXPECT_TRUE(check("stra\u00dfe x [Audio]").empty());
  EXPECT_TRUE(check("   ").empty());
  EXPECT_EQ(error_code(harness.call("find_duplicate_cards",
                                    {{"input", {{"deckId", "x"}, {"frontText", ""}, {"backText", ""}}}})),
            "invalid_identifier");
}

TEST_F(CardNoteCommands, BulkTaggingChangesEveryNoteOrNone) {
  const std::string a = ok("create_card_note", {{"input", basic(doc("Q1"), doc("A"), false)}})["noteId"];
  const std::string b = ok("create_card_note", {{"input", basic(doc("Q2"), doc("A"), false)}})["noteId"];
  const auto tag = [&](json::Value ids, json::Value tags, const std::string& mode) {
    return harness.call("bulk_tag_cards", {{"input", {{"noteIds", ids}, {"tags", tags}, {"mode", mode}}}});
  };
  auto added = tag({a, b, a}, {"chemistry", "BIOLOGY"}, "add");
  ASSERT_TRUE(added.resolved) << added.value.dump();
  EXPECT_EQ(added.value, json::Value({{"affectedCount", 2}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_tags"), 6) << "Biology and cell Biology from the saves, chemistry added";
  EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE name = 'Biology'"), 1) << "an existing tag keeps its display name";
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE revision = 1"), 2) << "tagging is not an edit";

  library.exec("UPDATE notes SET deleted_at = 1 WHERE id = '" + b + "'");
  EXPECT_EQ(error_code(tag({a, b}, {"chemistry"}, "remove")), "card_not_found");
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_tags nt JOIN tags t ON t.id = nt.tag_id WHERE t.name = 'chemistry'"), 2);
  ASSERT_TRUE(tag({a}, {"chemistry", "never used"}, "remove").resolved);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_tags nt JOIN tags t ON t.id = nt.tag_id WHERE t.name = 'chemistry'"), 1);

  EXPECT_EQ(error_code(tag(json::Value::array(), {"x"}, "add")), "no_cards_selected");
  EXPECT_EQ(error_code(tag({a}, json::Value::array(), "add")), "no_tags_selected");
  EXPECT_EQ(error_code(tag({a}, {"x"}, "Add")), "invalid_tag_change_mode");
  json::Value many = json::Value::array();
  for (int i = 0; i <= 10'000; ++i) many.push_back(std::string(26, '0') + std::to_string(100000 + i));
  EXPECT_EQ(tag(many, {"x"}, "add").command_error(),
            CommandError("too_many_cards_selected", "Change tags on at most 10000 cards at one time."));
}

}  // namespace
}  // namespace varnel::app::commands
