#pragma once

// Crash-safe editor drafts: the whole unsaved state of an editor, autosaved as one JSON object
// (the payload) under optimistic revisions, resumed when the editor opens again and committed
// by the authoring save that finally stores the item, inside that save's transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::library {
class Database;
namespace sqlite {
class Connection;
}
}  // namespace varnel::library

namespace varnel::study::drafts {

inline constexpr std::size_t kMaxPayloadBytes = 4'194'304;
inline constexpr std::size_t kMaxPayloadDepth = 48;
inline constexpr std::size_t kMaxContainerEntries = 2'000;
inline constexpr std::size_t kMaxStringChars = 1'000'000;
inline constexpr std::size_t kMaxBulkRows = 500;

enum class EditorDraftKind { kCard, kTemplate, kBulkCards, kAiProfile };
inline constexpr std::string_view kEditorDraftKindTexts[] = {"card", "template", "bulk_cards", "ai_profile"};
constexpr auto json_enum(json::Tag<EditorDraftKind>) {
  return json::enumeration<EditorDraftKind>("EditorDraftKind", kEditorDraftKindTexts);
}

struct EditorDraftDto {
  std::string id;
  EditorDraftKind draft_kind = EditorDraftKind::kCard;
  std::optional<std::string> target_entity_id;
  std::optional<std::string> context_entity_id;
  std::optional<std::int64_t> base_revision;
  std::int64_t payload_schema_version = 1;
  json::Value payload;
  std::int64_t revision = 1;
  std::string state;
  std::optional<std::string> asset_draft_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int64_t last_opened_at = 0;
};
inline constexpr std::string_view kDraftStates[] = {"active", "committed", "discarded", "conflicted"};
constexpr auto json_record(json::Tag<EditorDraftDto>) {
  using R = EditorDraftDto;
  return json::record<R>(
      "EditorDraftDto", json::required("id", &R::id), json::required("draftKind", &R::draft_kind),
      json::required("targetEntityId", &R::target_entity_id), json::required("contextEntityId", &R::context_entity_id),
      json::required("baseRevision", &R::base_revision),
      json::required("payloadSchemaVersion", &R::payload_schema_version), json::required("payload", &R::payload),
      json::required("revision", &R::revision), json::required("state", &R::state).one_of(kDraftStates),
      json::required("assetDraftId", &R::asset_draft_id), json::required("createdAt", &R::created_at),
      json::required("updatedAt", &R::updated_at), json::required("lastOpenedAt", &R::last_opened_at));
}

struct EditorDraftCommitRef {
  std::string draft_id;
  std::int64_t revision = 0;
};
constexpr auto json_record(json::Tag<EditorDraftCommitRef>) {
  using R = EditorDraftCommitRef;
  return json::record<R>("EditorDraftCommitRef", json::required("draftId", &R::draft_id),
                         json::required("revision", &R::revision));
}
using DiscardEditorDraftInput = EditorDraftCommitRef;

struct OpenEditorDraftInput {
  std::string operation_id;
  EditorDraftKind draft_kind = EditorDraftKind::kCard;
  std::optional<std::string> target_entity_id;
  std::optional<std::string> context_entity_id;
  std::optional<std::int64_t> base_revision;
  std::int64_t payload_schema_version = 1;
  json::Value initial_payload;
};
constexpr auto json_record(json::Tag<OpenEditorDraftInput>) {
  using R = OpenEditorDraftInput;
  return json::record<R>("OpenEditorDraftInput", json::required("operationId", &R::operation_id),
                         json::required("draftKind", &R::draft_kind),
                         json::optional("targetEntityId", &R::target_entity_id),
                         json::optional("contextEntityId", &R::context_entity_id),
                         json::optional("baseRevision", &R::base_revision),
                         json::defaulted("payloadSchemaVersion", &R::payload_schema_version).refusing_null(),
                         json::required("initialPayload", &R::initial_payload));
}

struct SaveEditorDraftInput {
  std::string draft_id;
  std::int64_t revision = 0;
  std::int64_t payload_schema_version = 0;
  json::Value payload;
  std::vector<std::string> asset_ids;
};
constexpr auto json_record(json::Tag<SaveEditorDraftInput>) {
  using R = SaveEditorDraftInput;
  return json::record<R>("SaveEditorDraftInput", json::required("draftId", &R::draft_id),
                         json::required("revision", &R::revision),
                         json::required("payloadSchemaVersion", &R::payload_schema_version),
                         json::required("payload", &R::payload),
                         json::defaulted("assetIds", &R::asset_ids).refusing_null());
}

struct CommitEditorDraftInput {
  std::string draft_id;
  std::int64_t revision = 0;
  std::optional<std::string> target_entity_id;
};
constexpr auto json_record(json::Tag<CommitEditorDraftInput>) {
  using R = CommitEditorDraftInput;
  return json::record<R>("CommitEditorDraftInput", json::required("draftId", &R::draft_id),
                         json::required("revision", &R::revision),
                         json::optional("targetEntityId", &R::target_entity_id));
}

// ---------------------------------------------------------------------------------------------
// Payload rules

bool is_sensitive_key(std::string_view name);
Result<void> inspect_payload(const json::Value& value, std::size_t depth);
Result<void> validate_payload(EditorDraftKind kind, std::int64_t payload_schema_version, const json::Value& payload);

// The compact JSON text of a payload and the lowercase hexadecimal SHA-256 of a text.
Result<std::string> canonical_payload_json(const json::Value& payload);
std::string hash_payload(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Storage, on the connection the caller holds

Result<EditorDraftDto> load_draft(library::sqlite::Connection& connection, std::string_view draft_id);
Result<EditorDraftDto> touch_draft(library::sqlite::Connection& connection, std::string_view draft_id);

// Marks the named draft committed inside the caller's transaction, after the caller wrote its
// item. Without a reference nothing happens.
Result<void> commit_canonical_editor_draft(library::sqlite::Connection& connection,
                                           const std::optional<EditorDraftCommitRef>& reference, EditorDraftKind kind,
                                           const std::optional<std::string>& target,
                                           std::optional<std::int64_t> base_revision,
                                           const std::optional<std::string>& asset_draft_id, std::int64_t now);

// The start-up step: active drafts whose payload no longer passes the rules or whose image area
// is gone become conflicted.
Result<void> reconcile_startup(const library::Database& database);

// ---------------------------------------------------------------------------------------------
// The commands

Result<EditorDraftDto> open_editor_draft(const library::Database& database, const OpenEditorDraftInput& input);
Result<EditorDraftDto> save_editor_draft(const library::Database& database, SaveEditorDraftInput input);
Result<void> commit_editor_draft(const library::Database& database, const CommitEditorDraftInput& input);
Result<void> discard_editor_draft(const library::Database& database, const DiscardEditorDraftInput& input);
Result<std::vector<EditorDraftDto>> list_editor_drafts(const library::Database& database);

}  // namespace varnel::study::drafts
