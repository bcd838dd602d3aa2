#include "app/settings/ui_checkpoint.hpp"

#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/platform/app_paths.hpp"
#include "app/startup/tests/temp_dir.hpp"

namespace varnel::app::ui_checkpoint {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::int64_t kNow = 1760000000123;
const std::string kDeck = "0123456789abcdef0123456789ABCDEF";
const std::string kDraft = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kSession = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

UtcMillis fixed_clock() { return kNow; }

class Checkpoint : public ::testing::Test {
 protected:
  Checkpoint() : paths_(*platform::AppPaths::create(dir_.path())) {}

  fs::path file(const std::string& name) const { return dir_.path() / kFolderName / name; }

  void write(const std::string& name, const std::string& text) {
    fs::create_directories(dir_.path() / kFolderName);
    std::ofstream(file(name), std::ios::binary) << text;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  static SaveUiCheckpointInput input(const char* section) {
    SaveUiCheckpointInput in;
    in.section = section;
    return in;
  }

  TempDir dir_;
  platform::AppPaths paths_;
};

TEST_F(Checkpoint, NothingSavedAnswersNothingAndTheFirstSaveCreatesTheFolder) {
  auto none = get_ui_checkpoint(paths_);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(clear_ui_checkpoint(paths_));

  auto in = input("decks");
  in.flashcards_workspace = "search";
  in.deck_id = kDeck;
  auto saved = save_ui_checkpoint(paths_, in, fixed_clock);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->updated_at, kNow);
  EXPECT_EQ(read(kCheckpointFileName),
            R"({"schemaVersion":2,"updatedAt":1760000000123,"section":"decks",)"
            R"("flashcardsWorkspace":"search","deckId":")" + kDeck +
                R"(","editorDraftId":null,"practice":null,"analytics":null})");

  auto loaded = get_ui_checkpoint(paths_);
  ASSERT_TRUE(loaded && loaded->has_value());
  EXPECT_EQ(**loaded, *saved);

  EXPECT_TRUE(clear_ui_checkpoint(paths_));
  EXPECT_FALSE(fs::exists(file(kCheckpointFileName)));
}

TEST_F(Checkpoint, SaveValidatesInItsOrderAndWritesNothingOnFailure) {
  using Change = std::function<void(SaveUiCheckpointInput&)>;
  struct Case {
    const char* what;
    Change change;
    const char* code;  // nullptr: accepted
    const char* message;
  };
  const Case cases[] = {
      {"workspace outside decks", [](auto& in) {
         in.section = "home";
         in.flashcards_workspace = "decks";
       },
       "invalid_ui_checkpoint", "Only Flashcards destinations may contain workspace or deck state."},
      {"deck outside decks", [](auto& in) {
         in.section = "tutor";
         in.deck_id = kDeck;
       },
       "invalid_ui_checkpoint", "Only Flashcards destinations may contain workspace or deck state."},
      {"workspace create", [](auto& in) { in.flashcards_workspace = "create"; },
       "invalid_ui_checkpoint", "The restored Flashcards workspace is invalid."},
      {"bad deck id", [](auto& in) { in.deck_id = "abc"; }, "invalid_identifier",
       "The deck identifier is invalid."},
      {"bad draft id", [](auto& in) { in.editor_draft_id = kDraft + "0"; }, "invalid_identifier",
       "The editor draft identifier is invalid."},
      {"position 1000000", [](auto& in) {
         in.practice = PracticeCheckpoint{kSession, 1000000, true, {"decks", "decks", {}}};
       },
       nullptr, nullptr},
      {"position 1000001", [](auto& in) {
         in.practice = PracticeCheckpoint{kSession, 1000001, true, {"decks", {}, {}}};
       },
       "invalid_ui_checkpoint", "The restored practice position is invalid."},
      {"position -1", [](auto& in) {
         in.practice = PracticeCheckpoint{kSession, -1, false, {"decks", {}, {}}};
       },
       "invalid_ui_checkpoint", "The restored practice position is invalid."},
      {"return target with a deck outside decks", [](auto& in) {
         in.practice = PracticeCheckpoint{kSession, 3, false, {"tutor", {}, kDeck}};
       },
       "invalid_ui_checkpoint", "Only Flashcards destinations may contain workspace or deck state."},
      {"analytics range", [](auto& in) { in.analytics = AnalyticsCheckpoint{"1y", {}, {}}; },
       "invalid_ui_checkpoint", "The restored analytics range is invalid."},
      // 2,000 identifiers pass validation, but their file would exceed 65,536 bytes.
      {"2000 decks", [](auto& in) {
         in.analytics = AnalyticsCheckpoint{"all", std::vector<std::string>(2000, kDeck), {}};
       },
       "ui_checkpoint_too_large",
       "The device restoration checkpoint is larger than the supported limit."},
      {"2001 decks, checked before any identifier", [](auto& in) {
         in.analytics = AnalyticsCheckpoint{"all", std::vector<std::string>(2001, "bad"), {}};
       },
       "invalid_ui_checkpoint", "The device restoration checkpoint contains too many identifiers."},
      {"analytics tag", [](auto& in) { in.analytics = AnalyticsCheckpoint{"7d", {}, {"x"}}; },
       "invalid_identifier", "The analytics tag identifier is invalid."},
  };
  for (const auto& c : cases) {
    auto in = input("decks");
    c.change(in);
    auto saved = save_ui_checkpoint(paths_, in, fixed_clock);
    if (c.code == nullptr) {
      EXPECT_TRUE(saved) << c.what << ": " << saved.error();
      ASSERT_TRUE(clear_ui_checkpoint(paths_));
      continue;
    }
    ASSERT_FALSE(saved) << c.what;
    EXPECT_EQ(saved.error(), CommandError(c.code, c.message)) << c.what;
    EXPECT_FALSE(fs::exists(file(kCheckpointFileName))) << c.what;
  }
}

TEST(CheckpointValidation, AcceptsTwoThousandIdentifiersOfEachKind) {
  UiCheckpointDto checkpoint;
  checkpoint.section = "analytics";
  checkpoint.analytics = AnalyticsCheckpoint{"90d", std::vector<std::string>(2000, kDeck),
                                             std::vector<std::string>(2000, kDraft)};
  EXPECT_TRUE(validate_checkpoint(checkpoint));
  checkpoint.analytics->tag_ids.push_back(kDraft);
  EXPECT_EQ(validate_checkpoint(checkpoint).error().code, "invalid_ui_checkpoint");
}

TEST_F(Checkpoint, InvalidFilesAreQuarantinedAndTheLegacyFileBesideThemRemoved) {
  const std::string valid_v2 =
      R"({"schemaVersion":2,"updatedAt":1,"section":"home","flashcardsWorkspace":null,)"
      R"("deckId":null,"editorDraftId":null,"practice":null,"analytics":null})";
  const std::string cases[] = {
      "",                                                   // 0 bytes
      R"({"schemaVersion":3,"updatedAt":1,"section":"home"})",  // unsupported version
      valid_v2.substr(0, valid_v2.size() - 1) + R"(,"extra":1})",  // unknown key
      R"({"schemaVersion":2,"updatedAt":1,"section":"home","section":"home"})",  // duplicate
      R"({"schemaVersion":2,"updatedAt":1,"section":"home","flashcardsWorkspace":"decks"})",
      std::string(70000, ' '),                              // larger than the limit
  };
  for (const auto& text : cases) {
    write(kCheckpointFileName, text);
    write(kLegacyFileName, R"({"schemaVersion":1,"updatedAt":1,"section":"decks"})");
    auto got = get_ui_checkpoint(paths_);
    ASSERT_TRUE(got) << text.substr(0, 80);
    EXPECT_FALSE(got->has_value()) << text.substr(0, 80);
    EXPECT_FALSE(fs::exists(file(kCheckpointFileName)));
    EXPECT_FALSE(fs::exists(file(kLegacyFileName)));
    EXPECT_EQ(read("invalid-ui-checkpoint-v2.json.quarantine"), text) << "the latest replaces";
  }

  write(kCheckpointFileName, valid_v2);
  auto kept = get_ui_checkpoint(paths_);
  ASSERT_TRUE(kept && kept->has_value());
  EXPECT_EQ((*kept)->section, "home");
}

TEST_F(Checkpoint, LegacyFilesMigrateOnFirstRead) {
  struct Case {
    std::string legacy_fields;
    std::string expected;  // the version 2 fields that follow updatedAt
  };
  const std::string practice =
      R"("practice":{"sessionId":")" + kSession + R"(","position":4,"revealed":true})";
  const std::string practice_v2 =
      R"("practice":{"sessionId":")" + kSession +
      R"(","position":4,"revealed":true,"returnTarget":{"section":"decks","flashcardsWorkspace":"decks","deckId":null}})";
  const Case cases[] = {
      {R"("section":"cards","deckId":")" + kDeck + R"(","editorDraftId":")" + kDraft + "\"",
       R"("section":"decks","flashcardsWorkspace":"search","deckId":null,"editorDraftId":")" +
           kDraft + R"(","practice":null,"analytics":null)"},
      {R"("section":"practice","editorDraftId":")" + kDraft + "\"," + practice,
       R"("section":"decks","flashcardsWorkspace":"decks","deckId":null,"editorDraftId":null,)" +
           practice_v2 + R"(,"analytics":null)"},
      {R"("section":"analytics","flashcardsWorkspace":"create","deckId":")" + kDeck +
           R"(","editorDraftId":")" + kDraft + R"(","analytics":{"range":"30d","deckIds":[],"tagIds":[]})",
       R"("section":"analytics","flashcardsWorkspace":null,"deckId":null,"editorDraftId":null,"practice":null,"analytics":{"range":"30d","deckIds":[],"tagIds":[]})"},
      {R"("section":"decks","deckId":")" + kDeck + "\"",
       R"("section":"decks","flashcardsWorkspace":"decks","deckId":")" + kDeck +
           R"(","editorDraftId":null,"practice":null,"analytics":null)"},
  };
  for (const auto& c : cases) {
    write(kLegacyFileName, R"({"schemaVersion":1,"updatedAt":77,)" + c.legacy_fields + "}");
    auto got = get_ui_checkpoint(paths_);
    ASSERT_TRUE(got) << got.error();
    ASSERT_TRUE(got->has_value()) << c.legacy_fields;
    const std::string expected = R"({"schemaVersion":2,"updatedAt":77,)" + c.expected + "}";
    EXPECT_EQ(*json::to_compact(json::encode(**got)), expected);
    EXPECT_EQ(read(kCheckpointFileName), expected);
    EXPECT_FALSE(fs::exists(file(kLegacyFileName)));
    ASSERT_TRUE(clear_ui_checkpoint(paths_));
  }
}

TEST_F(Checkpoint, InvalidLegacyFileIsQuarantinedAndAValidCurrentFileWins) {
  write(kLegacyFileName, R"({"schemaVersion":1,"updatedAt":1,"section":"home"})");
  auto got = get_ui_checkpoint(paths_);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->has_value());
  EXPECT_TRUE(fs::exists(file("invalid-ui-checkpoint-v1.json.quarantine")));
  EXPECT_FALSE(fs::exists(file(kLegacyFileName)));

  // With both files, the legacy one is not read and stays until the next save.
  ASSERT_TRUE(save_ui_checkpoint(paths_, input("review"), fixed_clock));
  write(kLegacyFileName, R"({"schemaVersion":1,"updatedAt":1,"section":"settings"})");
  auto current = get_ui_checkpoint(paths_);
  ASSERT_TRUE(current && current->has_value());
  EXPECT_EQ((*current)->section, "review");
  EXPECT_TRUE(fs::exists(file(kLegacyFileName)));
  ASSERT_TRUE(save_ui_checkpoint(paths_, input("notes"), fixed_clock));
  EXPECT_FALSE(fs::exists(file(kLegacyFileName)));
}

TEST(CheckpointArgument, RefusesKeysTheInputDoesNotDeclare) {
  SaveUiCheckpointInput in;
  std::string error;
  EXPECT_TRUE(json::decode(json::Value{{"section", "home"}}, in, error)) << error;
  for (const char* key : {"schemaVersion", "updatedAt", "other"}) {
    EXPECT_FALSE(json::decode(json::Value{{"section", "home"}, {key, 2}}, in, error)) << key;
  }
  EXPECT_FALSE(json::decode(json::Value{{"section", "library"}}, in, error));
}

}  // namespace
}  // namespace varnel::app::ui_checkpoint
