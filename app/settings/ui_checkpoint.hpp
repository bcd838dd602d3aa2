#pragma once

// The interface checkpoint: where the learner was in the interface on this device (section,
// Flashcards workspace and deck, open editor draft, position in a running practice session,
// analytics filter), kept in "device-state/ui-checkpoint-v2.json" under the application data
// directory so that the interface returns there after a restart. A legacy version 1 file is
// migrated on first read; a file that fails to decode or validate is moved aside under a
// quarantine name, never deleted.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/settings/settings_storage.hpp"

namespace varnel::platform {
class AppPaths;
}

namespace varnel::app::ui_checkpoint {

inline constexpr const char* kFolderName = "device-state";
inline constexpr const char* kCheckpointFileName = "ui-checkpoint-v2.json";
inline constexpr const char* kLegacyFileName = "ui-checkpoint-v1.json";
inline constexpr std::size_t kMaxFileBytes = 65536;
inline constexpr std::size_t kMaxAnalyticsIds = 2000;
inline constexpr std::int64_t kMaxPracticePosition = 1000000;

inline constexpr std::array<std::string_view, 12> kSections = {
    "home", "overview", "lessons", "podcasts", "decks",    "study-guides",
    "documents", "notes", "review", "tutor",   "analytics", "settings"};

// The texts validation accepts for a Flashcards workspace and an analytics range. The records
// name them (validated_one_of), so the interface's generated types admit exactly these; the
// validation refuses others with its own error.
inline constexpr std::array<std::string_view, 4> kWorkspaces = {"decks", "search", "transfer",
                                                                "templates"};
inline constexpr std::array<std::string_view, 4> kRanges = {"7d", "30d", "90d", "all"};

// The records below are decoded strictly: member order is free; unknown, duplicate (refused by
// the strict parser), missing or mistyped members make a file or an argument undecodable, and
// so does a section outside kSections.

struct CheckpointReturnTarget {
  std::string section;
  std::optional<std::string> flashcards_workspace;
  std::optional<std::string> deck_id;
  bool operator==(const CheckpointReturnTarget&) const = default;
};
constexpr auto json_record(json::Tag<CheckpointReturnTarget>) {
  using R = CheckpointReturnTarget;
  return json::record<R>("CheckpointReturnTarget", json::required("section", &R::section).one_of(kSections),
                         json::optional("flashcardsWorkspace", &R::flashcards_workspace)
                             .validated_one_of(kWorkspaces),
                         json::optional("deckId", &R::deck_id));
}

struct PracticeCheckpoint {
  std::string session_id;
  std::int64_t position = 0;
  bool revealed = false;
  CheckpointReturnTarget return_target;
  bool operator==(const PracticeCheckpoint&) const = default;
};
constexpr auto json_record(json::Tag<PracticeCheckpoint>) {
  using R = PracticeCheckpoint;
  return json::record<R>("PracticeCheckpoint", json::required("sessionId", &R::session_id),
                         json::required("position", &R::position), json::required("revealed", &R::revealed),
                         json::required("returnTarget", &R::return_target));
}

struct AnalyticsCheckpoint {
  std::string range;
  std::vector<std::string> deck_ids;
  std::vector<std::string> tag_ids;
  bool operator==(const AnalyticsCheckpoint&) const = default;
};
constexpr auto json_record(json::Tag<AnalyticsCheckpoint>) {
  using R = AnalyticsCheckpoint;
  return json::record<R>("AnalyticsCheckpoint",
                         json::required("range", &R::range).validated_one_of(kRanges),
                         json::required("deckIds", &R::deck_ids), json::required("tagIds", &R::tag_ids));
}

// The version 2 file and the command reply.
struct UiCheckpointDto {
  std::int64_t schema_version = 2;
  std::int64_t updated_at = 0;
  std::string section;
  std::optional<std::string> flashcards_workspace;
  std::optional<std::string> deck_id;
  std::optional<std::string> editor_draft_id;
  std::optional<PracticeCheckpoint> practice;
  std::optional<AnalyticsCheckpoint> analytics;
  bool operator==(const UiCheckpointDto&) const = default;
};
// All eight keys in this order, absent values as null.
constexpr auto json_record(json::Tag<UiCheckpointDto>) {
  using R = UiCheckpointDto;
  return json::record<R>("UiCheckpointDto", json::required("schemaVersion", &R::schema_version),
                         json::required("updatedAt", &R::updated_at),
                         json::required("section", &R::section).one_of(kSections),
                         json::optional("flashcardsWorkspace", &R::flashcards_workspace)
                             .validated_one_of(kWorkspaces),
                         json::optional("deckId", &R::deck_id), json::optional("editorDraftId", &R::editor_draft_id),
                         json::optional("practice", &R::practice), json::optional("analytics", &R::analytics));
}

// The argument of save_ui_checkpoint.
struct SaveUiCheckpointInput {
  std::string section;
  std::optional<std::string> flashcards_workspace;
  std::optional<std::string> deck_id;
  std::optional<std::string> editor_draft_id;
  std::optional<PracticeCheckpoint> practice;
  std::optional<AnalyticsCheckpoint> analytics;
};
constexpr auto json_record(json::Tag<SaveUiCheckpointInput>) {
  using R = SaveUiCheckpointInput;
  return json::record<R>("SaveUiCheckpointInput", json::required("section", &R::section).one_of(kSections),
                         json::optional("flashcardsWorkspace", &R::flashcards_workspace)
                             .validated_one_of(kWorkspaces),
                         json::optional("deckId", &R::deck_id), json::optional("editorDraftId", &R::editor_draft_id),
                         json::optional("practice", &R::practice), json::optional("analytics", &R::analytics));
}

// The saved checkpoint, or nothing. A stored file that fails to decode or validate is
// quarantined and answered as nothing; only file errors and the failures of migrating a valid
// legacy file are returned.
Result<std::optional<UiCheckpointDto>> get_ui_checkpoint(const platform::AppPaths& paths);

// Validates and writes the checkpoint (stamped with the time of `now`, whose failure is
// "invalid_system_clock"); nothing is written when it is invalid.
Result<UiCheckpointDto> save_ui_checkpoint(const platform::AppPaths& paths,
                                           const SaveUiCheckpointInput& input,
                                           const Clock& now = utc_now_millis);

// Removes the version 2 and version 1 files; quarantined files stay.
Result<void> clear_ui_checkpoint(const platform::AppPaths& paths);

// The validation of a version 2 checkpoint, in its fixed order.
Result<void> validate_checkpoint(const UiCheckpointDto& checkpoint);

}  // namespace varnel::app::ui_checkpoint
