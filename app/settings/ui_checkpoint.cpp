#include "app/settings/ui_checkpoint.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "app/platform/app_paths.hpp"
#include "app/platform/durable_fs.hpp"
#include "app/platform/identifiers.hpp"

namespace varnel::app::ui_checkpoint {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 7> kLegacySections = {
    "decks", "documents", "cards", "templates", "practice", "analytics", "settings"};
constexpr std::array<std::string_view, 5> kLegacyWorkspaces = {"decks", "create", "search",
                                                               "transfer", "templates"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& choices, std::string_view value) {
  for (auto choice : choices) {
    if (choice == value) return true;
  }
  return false;
}

CommandError invalid(const char* message) { return CommandError("invalid_ui_checkpoint", message); }
CommandError unsupported() {
  return CommandError("unsupported_ui_checkpoint",
                      "The device restoration checkpoint uses an unsupported format.");
}

fs::path folder(const platform::AppPaths& paths) { return paths.root() / kFolderName; }

// ---------------------------------------------------------------------------------------------
// The version 1 file

struct LegacyPractice {
  std::string session_id;
  std::int64_t position = 0;
  bool revealed = false;
};
constexpr auto json_record(json::Tag<LegacyPractice>) {
  using R = LegacyPractice;
  return json::record<R>("LegacyPractice", json::required("sessionId", &R::session_id),
                         json::required("position", &R::position), json::required("revealed", &R::revealed));
}

struct LegacyCheckpoint {
  std::int64_t schema_version = 0;
  std::int64_t updated_at = 0;
  std::string section;
  std::optional<std::string> flashcards_workspace;
  std::optional<std::string> deck_id;
  std::optional<std::string> editor_draft_id;
  std::optional<LegacyPractice> practice;
  std::optional<AnalyticsCheckpoint> analytics;
};
constexpr auto json_record(json::Tag<LegacyCheckpoint>) {
  using R = LegacyCheckpoint;
  return json::record<R>("LegacyCheckpoint", json::required("schemaVersion", &R::schema_version),
                         json::required("updatedAt", &R::updated_at),
                         json::required("section", &R::section).one_of(kLegacySections),
                         json::optional("flashcardsWorkspace", &R::flashcards_workspace),
                         json::optional("deckId", &R::deck_id), json::optional("editorDraftId", &R::editor_draft_id),
                         json::optional("practice", &R::practice), json::optional("analytics", &R::analytics));
}

// The file's record, or nothing when it does not parse or decode.
template <class T>
std::optional<T> decode_bytes(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  auto parsed = json::parse_strict(bytes, json::DecodeLimits{kMaxFileBytes, 64});
  if (!parsed) return std::nullopt;
  auto decoded = json::decode<T>(*parsed);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// ---------------------------------------------------------------------------------------------
// Validation

Result<void> validate_id(const std::optional<std::string>& id, std::string_view kind) {
  if (!id) return {};
  return platform::validate_entity_id(*id, kind);
}

Result<void> validate_route_fields(std::string_view section,
                                   const std::optional<std::string>& workspace,
                                   const std::optional<std::string>& deck_id) {
  if (section == "decks") {
    if (workspace && !one_of(kWorkspaces, *workspace)) {
      return fail(invalid("The restored Flashcards workspace is invalid."));
    }
    return validate_id(deck_id, "deck");
  }
  if (workspace || deck_id) {
    return fail(invalid("Only Flashcards destinations may contain workspace or deck state."));
  }
  return {};
}

Result<void> validate_analytics(const std::optional<AnalyticsCheckpoint>& analytics) {
  if (!analytics) return {};
  if (!one_of(kRanges, analytics->range)) {
    return fail(invalid("The restored analytics range is invalid."));
  }
  const auto check_ids = [](const std::vector<std::string>& ids,
                            std::string_view kind) -> Result<void> {
    if (ids.size() > kMaxAnalyticsIds) {
      return fail(invalid("The device restoration checkpoint contains too many identifiers."));
    }
    for (const auto& id : ids) {
      if (auto valid = platform::validate_entity_id(id, kind); !valid) return valid;
    }
    return {};
  };
  if (auto r = check_ids(analytics->deck_ids, "analytics deck"); !r) return r;
  return check_ids(analytics->tag_ids, "analytics tag");
}

Result<void> validate_practice_position(std::int64_t position) {
  if (position < 0 || position > kMaxPracticePosition) {
    return fail(invalid("The restored practice position is invalid."));
  }
  return {};
}

Result<void> validate_legacy_checkpoint(const LegacyCheckpoint& c) {
  if (c.schema_version != 1) return fail(unsupported());
  if (c.flashcards_workspace && !one_of(kLegacyWorkspaces, *c.flashcards_workspace)) {
    return fail(invalid("The restored Flashcards workspace is invalid."));
  }
  if (auto r = validate_id(c.deck_id, "deck"); !r) return r;
  if (auto r = validate_id(c.editor_draft_id, "editor draft"); !r) return r;
  if (c.practice) {
    if (auto r = platform::validate_entity_id(c.practice->session_id, "practice session"); !r) {
      return r;
    }
    if (auto r = validate_practice_position(c.practice->position); !r) return r;
  }
  return validate_analytics(c.analytics);
}

UiCheckpointDto normalize_legacy_checkpoint(LegacyCheckpoint legacy) {
  if (legacy.flashcards_workspace == "create") {
    legacy.flashcards_workspace = "decks";
    legacy.deck_id.reset();
    legacy.editor_draft_id.reset();
  }
  UiCheckpointDto out;
  out.schema_version = 2;
  out.updated_at = legacy.updated_at;
  out.editor_draft_id = legacy.editor_draft_id;
  const std::string& section = legacy.section;
  if (section == "decks") {
    out.section = "decks";
    out.flashcards_workspace = legacy.flashcards_workspace.value_or("decks");
    out.deck_id = legacy.deck_id;
  } else if (section == "cards") {
    out.section = "decks";
    out.flashcards_workspace = "search";
  } else if (section == "templates") {
    out.section = "decks";
    out.flashcards_workspace = "templates";
  } else if (section == "practice") {
    out.section = "decks";
    out.flashcards_workspace = "decks";
    out.editor_draft_id.reset();
  } else {
    // "documents", "analytics" and "settings" keep their names.
    out.section = section;
  }
  if (legacy.practice) {
    PracticeCheckpoint practice;
    practice.session_id = legacy.practice->session_id;
    practice.position = legacy.practice->position;
    practice.revealed = legacy.practice->revealed;
    practice.return_target.section = "decks";
    practice.return_target.flashcards_workspace = "decks";
    out.practice = std::move(practice);
  }
  out.analytics = std::move(legacy.analytics);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Files

CommandError file_error(const std::string& what, const std::error_code& error) {
  return CommandError::io(what + ": " + error.message());
}

// Nothing when the file does not exist; an empty text (undecodable) when it is empty or larger
// than the limit.
Result<std::optional<std::string>> read_bounded_file(const fs::path& path) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory) return std::optional<std::string>();
    return fail(file_error("could not inspect the interface checkpoint", error));
  }
  if (!fs::exists(status)) return std::optional<std::string>();
  if (fs::is_regular_file(status)) {
    const auto size = fs::file_size(path, error);
    if (!error && size > kMaxFileBytes) return std::optional<std::string>(std::string());
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return fail(CommandError::io("could not open the interface checkpoint: " +
                                 std::error_code(errno, std::generic_category()).message()));
  }
  std::string bytes;
  char buffer[8192];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (bytes.size() > kMaxFileBytes) return std::optional<std::string>(std::string());
  }
  if (file.bad()) return fail(CommandError::io("could not read the interface checkpoint"));
  return std::optional<std::string>(std::move(bytes));
}

Result<void> sync_folder(const fs::path& path) {
  if (auto synced = platform::durable_fs::sync_directory(path); !synced) {
    return fail(platform::durable_fs::to_command_error(synced.error()));
  }
  return {};
}

Result<void> remove_file_if_exists(const fs::path& path) {
  std::error_code error;
  if (!fs::remove(path, error)) {
    if (!error || error == std::errc::no_such_file_or_directory) return {};
    return fail(file_error("could not remove an interface checkpoint", error));
  }
  if (error) return fail(file_error("could not remove an interface checkpoint", error));
  return sync_folder(path.parent_path());
}

Result<void> quarantine_invalid_checkpoint(const platform::AppPaths& paths, const fs::path& file,
                                           int version) {
  const fs::path target =
      folder(paths) / ("invalid-ui-checkpoint-v" + std::to_string(version) + ".json.quarantine");
  std::error_code error;
  fs::rename(file, target, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory) return {};
    return fail(file_error("could not quarantine an invalid interface checkpoint", error));
  }
  return sync_folder(file.parent_path());
}

Result<void> write_checkpoint(const platform::AppPaths& paths, const UiCheckpointDto& checkpoint) {
  auto text = json::to_compact(json::encode(checkpoint));
  if (!text) {
    return fail(CommandError::serialization("interface checkpoint", "the interface checkpoint holds invalid text"));
  }
  if (text->size() > kMaxFileBytes) {
    return fail("ui_checkpoint_too_large",
                "The device restoration checkpoint is larger than the supported limit.");
  }
  const fs::path target = folder(paths) / kCheckpointFileName;
  if (!target.has_parent_path() || target.parent_path().empty()) {
    return fail("invalid_ui_checkpoint_path", "The device restoration directory is invalid.");
  }
  if (auto written = platform::durable_fs::write_replacing_file(target, *text); !written) {
    return fail(platform::durable_fs::to_command_error(written.error()));
  }
  return {};
}

}  // namespace

Result<void> validate_checkpoint(const UiCheckpointDto& c) {
  if (c.schema_version != 2) return fail(unsupported());
  if (auto r = validate_route_fields(c.section, c.flashcards_workspace, c.deck_id); !r) return r;
  if (auto r = validate_id(c.editor_draft_id, "editor draft"); !r) return r;
  if (c.practice) {
    if (auto r = platform::validate_entity_id(c.practice->session_id, "practice session"); !r) {
      return r;
    }
    if (auto r = validate_practice_position(c.practice->position); !r) return r;
    const auto& target = c.practice->return_target;
    if (auto r = validate_route_fields(target.section, target.flashcards_workspace, target.deck_id);
        !r) {
      return r;
    }
  }
  return validate_analytics(c.analytics);
}

Result<std::optional<UiCheckpointDto>> get_ui_checkpoint(const platform::AppPaths& paths) {
  const fs::path current = folder(paths) / kCheckpointFileName;
  const fs::path legacy = folder(paths) / kLegacyFileName;

  auto bytes = VARNEL_TRY(read_bounded_file(current));
  if (bytes) {
    auto checkpoint = decode_bytes<UiCheckpointDto>(*bytes);
    if (checkpoint && validate_checkpoint(*checkpoint)) {
      return std::optional<UiCheckpointDto>(std::move(*checkpoint));
    }
    VARNEL_TRY(quarantine_invalid_checkpoint(paths, current, 2));
    VARNEL_TRY(remove_file_if_exists(legacy));
    return std::optional<UiCheckpointDto>();
  }

  auto legacy_bytes = VARNEL_TRY(read_bounded_file(legacy));
  if (!legacy_bytes) return std::optional<UiCheckpointDto>();
  auto old = decode_bytes<LegacyCheckpoint>(*legacy_bytes);
  if (!old || !validate_legacy_checkpoint(*old)) {
    VARNEL_TRY(quarantine_invalid_checkpoint(paths, legacy, 1));
    return std::optional<UiCheckpointDto>();
  }
  UiCheckpointDto migrated = normalize_legacy_checkpoint(std::move(*old));
  VARNEL_TRY(validate_checkpoint(migrated));
  VARNEL_TRY(write_checkpoint(paths, migrated));
  VARNEL_TRY(remove_file_if_exists(legacy));
  return std::optional<UiCheckpointDto>(std::move(migrated));
}

Result<UiCheckpointDto> save_ui_checkpoint(const platform::AppPaths& paths,
                                           const SaveUiCheckpointInput& input,
                                           const Clock& now) {
  auto time = VARNEL_TRY(read_clock(now));
  UiCheckpointDto checkpoint;
  checkpoint.schema_version = 2;
  checkpoint.updated_at = time;
  checkpoint.section = input.section;
  checkpoint.flashcards_workspace = input.flashcards_workspace;
  checkpoint.deck_id = input.deck_id;
  checkpoint.editor_draft_id = input.editor_draft_id;
  checkpoint.practice = input.practice;
  checkpoint.analytics = input.analytics;
  VARNEL_TRY(validate_checkpoint(checkpoint));
  VARNEL_TRY(write_checkpoint(paths, checkpoint));
  VARNEL_TRY(remove_file_if_exists(folder(paths) / kLegacyFileName));
  return checkpoint;
}

Result<void> clear_ui_checkpoint(const platform::AppPaths& paths) {
  if (auto r = remove_file_if_exists(folder(paths) / kCheckpointFileName); !r) return r;
  return remove_file_if_exists(folder(paths) / kLegacyFileName);
}

}  // namespace varnel::app::ui_checkpoint
