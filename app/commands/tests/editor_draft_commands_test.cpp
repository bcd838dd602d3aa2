// Editor drafts through the command path: open, resume, autosave, commit with a card note save,
// discard, list, and the start-up step that marks drafts that can no longer be used.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/study_content_commands.hpp"
#include "app/commands/tests/command_harness.hpp"
#include "study/cards/presentation.hpp"
#include "study/drafts/editor_drafts.hpp"
#include "study/scheduling/tests/study_library.hpp"

namespace varnel::app::commands {
namespace {

using testing::CommandHarness;
using testing::error_code;

const std::string kDeck = std::string(31, '0') + "d";

std::string op(int n) {
  std::string digits = std::to_string(n);
  return std::string(32 - digits.size(), 'c') + digits;
}

class EditorDraftCommands : public ::testing::Test {
 protected:
  EditorDraftCommands() : harness({}, register_study_content_commands) {
    library.add_deck(kDeck);
    harness.app->manage(std::make_shared<library::Database>(library.db()));
  }
  json::Value ok(const std::string& command, json::Value args) {
    auto outcome = harness.call(command, std::move(args));
    EXPECT_TRUE(outcome.resolved) << command << ": " << outcome.value.dump();
    return outcome.value;
  }
  json::Value open(int operation, const std::string& kind, json::Value payload, json::Value extra = json::Value::object()) {
    json::Value input = {{"operationId", op(operation)}, {"draftKind", kind}, {"initialPayload", std::move(payload)}};
    for (auto& [key, value] : extra.items()) input[key] = value;
    return ok("open_editor_draft", {{"input", input}});
  }
  std::int64_t count(const std::string& sql) { return library.query_int(sql); }

  study::testing::StudyLibrary library;
  CommandHarness harness;
};

TEST_F(EditorDraftCommands, AutosavesUnderRevisionsAndCommitsWithTheCardNoteSave) {
  auto draft = open(1, "card", {{"front", "Q"}}, {{"contextEntityId", kDeck}});
  EXPECT_EQ(draft["revision"], 1);
  EXPECT_EQ(draft["state"], "active");
  ASSERT_TRUE(draft["assetDraftId"].is_string());
  const std::string id = draft["id"];

  // A retried open answers the same draft; an open of the same context resumes it.
  EXPECT_EQ(open(1, "card", {{"other", 1}}, {{"contextEntityId", kDeck}})["id"], id);
  EXPECT_EQ(open(2, "card", {{"other", 1}}, {{"contextEntityId", kDeck}})["payload"], json::Value({{"front", "Q"}}));
  EXPECT_EQ(error_code(harness.call("open_editor_draft", {{"input", {{"operationId", op(1)}, {"draftKind", "template"},
                                                                     {"initialPayload", json::Value::object()}}}})),
            "idempotency_conflict");

  json::Value save = {{"draftId", id}, {"revision", 1}, {"payloadSchemaVersion", 1}, {"payload", {{"front", "Q2"}}}};
  EXPECT_EQ(ok("save_editor_draft", {{"input", save}})["revision"], 2);
  save["revision"] = 2;
  auto unchanged = ok("save_editor_draft", {{"input", save}});
  EXPECT_EQ(unchanged["revision"], 2) << "the same payload keeps its revision";
  save["revision"] = 1;
  EXPECT_EQ(error_code(harness.call("save_editor_draft", {{"input", save}})), "editor_draft_changed");
  save["revision"] = 2;
  save["payload"] = {{"password", "x"}};
  EXPECT_EQ(error_code(harness.call("save_editor_draft", {{"input", save}})), "editor_draft_contains_secret");

  // The note save commits the draft in its own transaction; a stale draft revision refuses the
  // whole save.
  json::Value note = {{"cardType", "basic"}, {"deckId", kDeck}, {"frontDoc", study::cards::plain_text_document("Q2")},
                      {"backDoc", study::cards::plain_text_document("A")}, {"assetDraftId", draft["assetDraftId"]},
                      {"editorDraft", {{"draftId", id}, {"revision", 1}}}};
  EXPECT_EQ(error_code(harness.call("create_card_note", {{"input", note}})), "editor_draft_changed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), 0);
  note["editorDraft"]["revision"] = 2;
  const std::string note_id = ok("create_card_note", {{"input", note}})["noteId"];
  EXPECT_EQ(count("SELECT COUNT(*) FROM editor_drafts WHERE id = '" + id + "' AND state = 'committed' AND revision = 3 "
                  "AND target_entity_id = '" + note_id + "'"),
            1);
  EXPECT_EQ(error_code(harness.call("save_editor_draft", {{"input", save}})), "editor_draft_inactive");
  ok("commit_editor_draft", {{"input", {{"draftId", id}, {"revision", 3}, {"targetEntityId", note_id}}}});
  EXPECT_EQ(ok("list_editor_drafts", json::Value::object()), json::Value::array());
}

TEST_F(EditorDraftCommands, DiscardListAndStartUpConflicts) {
  const std::string bulk = open(3, "bulk_cards", {{"rows", json::Value::array()}})["id"];
  const std::string card = open(4, "card", {{"front", "x"}})["id"];
  EXPECT_EQ(error_code(harness.call("save_editor_draft",
                                    {{"input", {{"draftId", bulk}, {"revision", 1}, {"payloadSchemaVersion", 1},
                                                {"payload", json::Value::object()}, {"assetIds", {std::string(32, 'a')}}}}})),
            "editor_draft_assets_not_supported");

  // A draft whose payload no longer passes, or whose image area is gone, becomes conflicted.
  library.exec("UPDATE editor_drafts SET payload_json = '{\"token\":1,\"apiKey\":2}' WHERE id = '" + bulk + "'");
  library.exec("UPDATE asset_drafts SET canceled_at = created_at WHERE editor_draft_id = '" + card + "'");
  const std::string kept = open(5, "ai_profile", {{"name", "x"}})["id"];
  ASSERT_TRUE(study::drafts::reconcile_startup(library.db()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM editor_drafts WHERE state = 'conflicted' AND revision = 2"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM editor_drafts WHERE id = '" + kept + "' AND state = 'active'"), 1);
  EXPECT_EQ(ok("list_editor_drafts", json::Value::object()).size(), 3u);

  EXPECT_EQ(error_code(harness.call("discard_editor_draft", {{"input", {{"draftId", bulk}, {"revision", 1}}}})),
            "editor_draft_changed");
  ok("discard_editor_draft", {{"input", {{"draftId", bulk}, {"revision", 2}}}});
  ok("discard_editor_draft", {{"input", {{"draftId", bulk}, {"revision", 2}}}});
  EXPECT_EQ(ok("list_editor_drafts", json::Value::object()).size(), 2u);
  EXPECT_EQ(error_code(harness.call("discard_editor_draft", {{"input", {{"draftId", "nope"}, {"revision", 1}}}})),
            "invalid_identifier");
}

}  // namespace
}  // namespace varnel::app::commands
