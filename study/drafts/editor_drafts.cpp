#include "study/drafts/editor_drafts.hpp"

#include <algorithm>
#include <tuple>

#include "app/foundation/clock.hpp"
#include "app/foundation/entity_id.hpp"
#include "library/database/database.hpp"
#include "library/database/identifiers.hpp"
#include "library/database/sqlite.hpp"
#include "study/content/occlusion/sha256.hpp"
#include "study/content/rich_content.hpp"
#include "study/content/text.hpp"

namespace varnel::study::drafts {

using library::sqlite::Connection;

namespace {

Unexpected<CommandError> too_large(std::string message) { return fail("editor_draft_too_large", std::move(message)); }

Result<void> check_revision(std::int64_t revision) {
  if (revision < 1) return fail("invalid_revision", "The editor draft revision is invalid.");
  return {};
}

std::string_view kind_text(EditorDraftKind kind) { return kEditorDraftKindTexts[static_cast<int>(kind)]; }

bool has_image_area(EditorDraftKind kind) { return kind == EditorDraftKind::kCard || kind == EditorDraftKind::kTemplate; }

Result<std::int64_t> now_millis() { return read_clock(utc_now_millis); }

}  // namespace

bool is_sensitive_key(std::string_view name) {
  std::string normalized;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') normalized.push_back(static_cast<char>(c - 'A' + 'a'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) normalized.push_back(c);
  }
  static constexpr std::string_view kSensitive[] = {"apikey",      "secret",      "password",
                                                    "credential",  "privatekey",  "secretvalue",
                                                    "accesstoken", "refreshtoken", "credentialdraft"};
  return std::find(std::begin(kSensitive), std::end(kSensitive), normalized) != std::end(kSensitive);
}

Result<void> inspect_payload(const json::Value& value, std::size_t depth) {
  if (depth > kMaxPayloadDepth) {
    return fail("editor_draft_too_deep", "The editor draft contains excessively nested data.");
  }
  if (value.is_string()) {
    // A character takes at least one byte.
    if (value.get_ref<const std::string&>().size() > kMaxStringChars &&
        cards::text::char_count_exceeds(value.get_ref<const std::string&>(), kMaxStringChars)) {
      return too_large("One editor-draft field exceeds the recovery size limit.");
    }
    return {};
  }
  if (value.is_array()) {
    if (value.size() > kMaxContainerEntries) return too_large("The editor draft contains too many list items.");
    for (const auto& element : value) VARNEL_TRY(inspect_payload(element, depth + 1));
    return {};
  }
  if (!value.is_object()) return {};
  if (value.size() > kMaxContainerEntries) return too_large("The editor draft contains too many properties.");
  for (const auto& [key, member] : value.items()) {
    if (is_sensitive_key(key)) {
      return fail("editor_draft_contains_secret", "Credentials and secret tokens cannot be stored in an editor draft.");
    }
    VARNEL_TRY(inspect_payload(member, depth + 1));
  }
  if (const auto* type = json::find_member(value, "type"); type != nullptr && type->is_string() && *type == "doc") {
    VARNEL_TRY(cards::rich_content::validate_document(value));
  }
  return {};
}

Result<std::string> validated_payload_text(EditorDraftKind kind, std::int64_t payload_schema_version,
                                           const json::Value& payload) {
  if (payload_schema_version != 1) {
    return fail("unsupported_editor_draft_version", "This editor draft uses an unsupported payload version.");
  }
  if (!payload.is_object()) return fail("invalid_editor_draft", "Editor draft payloads must be JSON objects.");
  if (kind == EditorDraftKind::kBulkCards) {
    if (const auto* rows = json::find_member(payload, "rows"); rows != nullptr && rows->is_array() &&
                                                               rows->size() > kMaxBulkRows) {
      return too_large("A bulk-card draft cannot contain more than 500 rows.");
    }
  }
  VARNEL_TRY(inspect_payload(payload, 0));
  auto text = VARNEL_TRY(canonical_payload_json(payload));
  if (text.size() > kMaxPayloadBytes) return too_large("The editor draft exceeds the 4 MB recovery limit.");
  return text;
}

Result<void> validate_payload(EditorDraftKind kind, std::int64_t payload_schema_version, const json::Value& payload) {
  VARNEL_TRY(validated_payload_text(kind, payload_schema_version, payload));
  return {};
}

Result<std::string> canonical_payload_json(const json::Value& payload) {
  auto text = json::to_compact(payload);
  if (!text) return fail(CommandError::serialization("editor draft", "payload not writable"));
  return std::move(*text);
}

std::string hash_payload(std::string_view text) {
  cards::questions::occlusion::Sha256 sha;
  sha.update(text);
  return sha.hex();
}

namespace {

// A draft row; with `with_payload` false the payload is left null and its fingerprint is read
// instead, for the autosave that replaces the payload anyway.
struct DraftRow {
  EditorDraftDto draft;
  std::string payload_sha256;
};

Result<DraftRow> load_draft_row(Connection& connection, std::string_view draft_id, bool with_payload) {
  const auto row = VARNEL_TRY((connection.query_one<std::string, std::optional<std::string>, std::optional<std::string>,
                                                    std::optional<std::int64_t>, std::int64_t, std::string, std::int64_t,
                                                    std::string, std::optional<std::string>, std::int64_t, std::int64_t,
                                                    std::int64_t>(
      with_payload
          ? "SELECT draft_kind, target_entity_id, context_entity_id, base_revision, payload_schema_version, "
            "payload_json, revision, state, asset_draft_id, created_at, updated_at, last_opened_at FROM editor_drafts "
            "WHERE id = ?1"
          : "SELECT draft_kind, target_entity_id, context_entity_id, base_revision, payload_schema_version, "
            "payload_sha256, revision, state, asset_draft_id, created_at, updated_at, last_opened_at FROM "
            "editor_drafts WHERE id = ?1",
      draft_id)));
  if (!row) return fail("editor_draft_not_found", "This recovered editor draft no longer exists.");
  auto [kind, target, context, base, version, payload_json, revision, state, asset_draft, created, updated, opened] =
      std::move(*row);
  const auto* found = std::find(std::begin(kEditorDraftKindTexts), std::end(kEditorDraftKindTexts), kind);
  if (found == std::end(kEditorDraftKindTexts)) {
    return fail("invalid_editor_draft_kind", "The saved editor draft kind is invalid.");
  }
  DraftRow out;
  if (with_payload) {
    auto payload = json::parse_strict(payload_json);
    if (!payload) return fail(CommandError::serialization("editor draft", payload.error()));
    out.draft.payload = std::move(*payload);
  } else {
    out.payload_sha256 = std::move(payload_json);
  }
  out.draft.id = draft_id;
  out.draft.draft_kind = static_cast<EditorDraftKind>(found - std::begin(kEditorDraftKindTexts));
  out.draft.target_entity_id = std::move(target);
  out.draft.context_entity_id = std::move(context);
  out.draft.base_revision = base;
  out.draft.payload_schema_version = version;
  out.draft.revision = revision;
  out.draft.state = std::move(state);
  out.draft.asset_draft_id = std::move(asset_draft);
  out.draft.created_at = created;
  out.draft.updated_at = updated;
  out.draft.last_opened_at = opened;
  return out;
}

}  // namespace

Result<EditorDraftDto> load_draft(Connection& connection, std::string_view draft_id) {
  auto row = VARNEL_TRY(load_draft_row(connection, draft_id, true));
  return std::move(row.draft);
}

Result<EditorDraftDto> touch_draft(Connection& connection, std::string_view draft_id) {
  const auto now = VARNEL_TRY(now_millis());
  VARNEL_TRY(connection.execute("UPDATE editor_drafts SET last_opened_at = ?1 WHERE id = ?2", now, draft_id));
  return load_draft(connection, draft_id);
}

namespace {

Result<void> ensure_canonical_commit_matches(const EditorDraftDto& draft, EditorDraftKind kind,
                                             const std::optional<std::string>& target,
                                             std::optional<std::int64_t> base_revision,
                                             const std::optional<std::string>& asset_draft_id) {
  if (draft.draft_kind != kind) {
    return fail("editor_draft_kind_mismatch", "The recovered draft belongs to a different authoring workflow.");
  }
  if (draft.target_entity_id && draft.target_entity_id != target) {
    return fail("editor_draft_target_mismatch", "The recovered draft belongs to a different saved item.");
  }
  if (draft.base_revision != base_revision) {
    return fail("editor_draft_base_changed", "The saved item changed after this recoverable draft was opened.");
  }
  if (draft.asset_draft_id != asset_draft_id) {
    return fail("editor_draft_asset_mismatch", "The recovered draft does not own the images supplied to this save.");
  }
  return {};
}

Unexpected<CommandError> changed_before_final_save() {
  return fail("editor_draft_changed", "This recovered draft changed before its final save completed.");
}

}  // namespace

Result<void> commit_canonical_editor_draft(Connection& connection, const std::optional<EditorDraftCommitRef>& reference,
                                           EditorDraftKind kind, const std::optional<std::string>& target,
                                           std::optional<std::int64_t> base_revision,
                                           const std::optional<std::string>& asset_draft_id, std::int64_t now) {
  if (!reference) return {};
  VARNEL_TRY(validate_entity_id(reference->draft_id, "editor draft"));
  if (target) VARNEL_TRY(validate_entity_id(*target, "editor draft target"));
  if (asset_draft_id) VARNEL_TRY(validate_entity_id(*asset_draft_id, "asset draft"));
  if (base_revision && *base_revision < 1) {
    return fail("invalid_revision", "The editor draft base revision is invalid.");
  }
  VARNEL_TRY(check_revision(reference->revision));
  const auto draft = VARNEL_TRY(load_draft(connection, reference->draft_id));
  VARNEL_TRY(ensure_canonical_commit_matches(draft, kind, target, base_revision, asset_draft_id));
  if (draft.state == "active" && draft.revision == reference->revision) {
    VARNEL_TRY(connection.execute(
        "UPDATE editor_drafts SET state = 'committed', target_entity_id = COALESCE(?1, target_entity_id), "
        "committed_at = ?2, updated_at = ?2, revision = revision + 1 WHERE id = ?3 AND revision = ?4 AND state = "
        "'active'",
        target, now, reference->draft_id, reference->revision));
    if (connection.changes() != 1) return changed_before_final_save();
    return {};
  }
  if (draft.state == "committed") {
    if (target) return {};
    return fail("editor_draft_already_committed",
                "This authoring draft was already committed. Reload the saved content instead of creating it again.");
  }
  return changed_before_final_save();
}

Result<void> reconcile_startup(const library::Database& database) {
  return database.with_connection([](Connection& connection) -> Result<void> {
    const auto ids =
        VARNEL_TRY(connection.query_all<std::string>("SELECT id FROM editor_drafts WHERE state = 'active' ORDER BY id"));
    const auto now = VARNEL_TRY(now_millis());
    for (const auto& id : ids) {
      const auto draft = VARNEL_TRY(load_draft(connection, id));
      bool usable = static_cast<bool>(validate_payload(draft.draft_kind, draft.payload_schema_version, draft.payload));
      if (usable && draft.asset_draft_id) {
        const auto exists = VARNEL_TRY(connection.query_one<std::int64_t>(
            "SELECT EXISTS(SELECT 1 FROM asset_drafts WHERE id = ?1 AND canceled_at IS NULL)", *draft.asset_draft_id));
        usable = exists.value_or(0) != 0;
      }
      if (usable) continue;
      VARNEL_TRY(connection.execute(
          "UPDATE editor_drafts SET state = 'conflicted', conflicted_at = ?1, updated_at = ?1, revision = revision + 1 "
          "WHERE id = ?2 AND state = 'active'",
          now, id));
    }
    return {};
  });
}

// ---------------------------------------------------------------------------------------------
// Commands

Result<EditorDraftDto> open_editor_draft(const library::Database& database, const OpenEditorDraftInput& input) {
  VARNEL_TRY(validate_entity_id(input.operation_id, "editor draft operation"));
  if (input.target_entity_id) VARNEL_TRY(validate_entity_id(*input.target_entity_id, "editor draft target"));
  if (input.context_entity_id) VARNEL_TRY(validate_entity_id(*input.context_entity_id, "editor draft context"));
  if (input.base_revision && *input.base_revision < 1) {
    return fail("invalid_revision", "The editor draft base revision is invalid.");
  }
  VARNEL_TRY(validate_payload(input.draft_kind, input.payload_schema_version, input.initial_payload));

  return database.with_connection([&](Connection& connection) -> Result<EditorDraftDto> {
    const auto earlier = VARNEL_TRY(
        connection.query_one<std::string>("SELECT id FROM editor_drafts WHERE open_operation_id = ?1", input.operation_id));
    if (earlier) {
      const auto draft = VARNEL_TRY(load_draft(connection, *earlier));
      if (draft.draft_kind != input.draft_kind || draft.target_entity_id != input.target_entity_id ||
          draft.context_entity_id != input.context_entity_id || draft.base_revision != input.base_revision) {
        return fail("idempotency_conflict", "That draft-open retry identifier was already used for another editor.");
      }
      return touch_draft(connection, *earlier);
    }
    std::optional<std::string> resumable;
    if (input.target_entity_id) {
      resumable = VARNEL_TRY(connection.query_one<std::string>(
          "SELECT id FROM editor_drafts WHERE draft_kind = ?1 AND target_entity_id = ?2 AND state = 'active' ORDER BY "
          "updated_at DESC LIMIT 1",
          kind_text(input.draft_kind), *input.target_entity_id));
    } else if (input.context_entity_id) {
      resumable = VARNEL_TRY(connection.query_one<std::string>(
          "SELECT id FROM editor_drafts WHERE draft_kind = ?1 AND target_entity_id IS NULL AND context_entity_id = ?2 "
          "AND state = 'active' ORDER BY updated_at DESC LIMIT 1",
          kind_text(input.draft_kind), *input.context_entity_id));
    }
    if (resumable) return touch_draft(connection, *resumable);

    const auto now = VARNEL_TRY(now_millis());
    auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
    const auto id = VARNEL_TRY(library::generate_id(connection));
    std::optional<std::string> asset_draft;
    if (has_image_area(input.draft_kind)) {
      asset_draft = VARNEL_TRY(library::generate_id(connection));
      VARNEL_TRY(connection.execute(
          "INSERT INTO asset_drafts (id, purpose, owner_id, created_at, updated_at, expires_at, retention_mode, "
          "editor_draft_id) VALUES (?1, ?2, ?3, ?4, ?4, 9223372036854775807, 'persistent_editor', ?5)",
          *asset_draft, input.draft_kind == EditorDraftKind::kTemplate ? "template" : "card", input.target_entity_id,
          now, id));
    }
    const auto text = VARNEL_TRY(canonical_payload_json(input.initial_payload));
    VARNEL_TRY(connection.execute(
        "INSERT INTO editor_drafts (id, open_operation_id, draft_kind, target_entity_id, context_entity_id, "
        "base_revision, payload_schema_version, payload_json, payload_sha256, revision, state, asset_draft_id, "
        "created_at, updated_at, last_opened_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, 'active', ?10, ?11, "
        "?11, ?11)",
        id, input.operation_id, kind_text(input.draft_kind), input.target_entity_id, input.context_entity_id,
        input.base_revision, input.payload_schema_version, text, hash_payload(text), asset_draft, now));
    VARNEL_TRY(transaction.commit());
    return load_draft(connection, id);
  });
}

namespace {

// The images a draft may list: live, ready images, or images staged into the draft's own area.
Result<void> ensure_draft_images(Connection& connection, const std::vector<std::string>& asset_ids,
                                 const std::string& asset_draft_id) {
  for (const auto& id : asset_ids) {
    const auto row = VARNEL_TRY((connection.query_one<std::string, std::optional<std::string>>(
        "SELECT lifecycle_state, draft_id FROM assets WHERE id = ?1 AND deleted_at IS NULL", id)));
    if (!row) return fail("asset_missing", "The image '" + id + "' is missing from the local library.");
    const auto& [state, draft] = *row;
    if (state == "ready") continue;
    if (state == "staged") {
      if (draft != asset_draft_id) return fail("asset_draft_mismatch", "A staged image belongs to another editor draft.");
      continue;
    }
    if (state == "quarantined") {
      return fail("asset_quarantined", "A referenced image was quarantined and must be restored before saving.");
    }
    return fail("asset_not_found", "One of the images used by this content is no longer available.");
  }
  return {};
}

Unexpected<CommandError> changed_before_autosave() {
  return fail("editor_draft_changed", "This recovered draft changed before autosave completed. Reload it and try again.");
}

}  // namespace

Result<EditorDraftDto> save_editor_draft(const library::Database& database, SaveEditorDraftInput input) {
  VARNEL_TRY(validate_entity_id(input.draft_id, "editor draft"));
  VARNEL_TRY(check_revision(input.revision));
  std::vector<std::string> images = input.asset_ids;
  for (const auto& id : images) VARNEL_TRY(validate_entity_id(id, "draft asset"));
  std::sort(images.begin(), images.end());
  images.erase(std::unique(images.begin(), images.end()), images.end());

  return database.with_connection([&](Connection& connection) -> Result<EditorDraftDto> {
    // The stored payload is not parsed: its fingerprint tells whether it changes, and the reply
    // carries the payload just saved, which the stored text encodes. (The columns after the
    // payload sit behind its overflow pages, so every read of the row costs a walk over them.)
    const auto stored = VARNEL_TRY(load_draft_row(connection, input.draft_id, false));
    const auto& draft = stored.draft;
    if (draft.state != "active") {
      const std::string message = draft.state == "conflicted"  ? "This editor draft conflicts with newer saved data."
                                  : draft.state == "committed" ? "This editor draft was already saved."
                                                               : "This editor draft was already discarded.";
      return fail("editor_draft_inactive", message);
    }
    if (draft.revision != input.revision) return changed_before_autosave();
    const auto text = VARNEL_TRY(validated_payload_text(draft.draft_kind, input.payload_schema_version, input.payload));
    if (!draft.asset_draft_id && !images.empty()) {
      return fail("editor_draft_assets_not_supported", "This draft type cannot contain managed images.");
    }
    const auto hash = hash_payload(text);
    const auto now = VARNEL_TRY(now_millis());

    auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
    if (draft.asset_draft_id) VARNEL_TRY(ensure_draft_images(connection, images, *draft.asset_draft_id));
    VARNEL_TRY(connection.execute("DELETE FROM editor_draft_assets WHERE draft_id = ?1", input.draft_id));
    for (const auto& id : images) {
      VARNEL_TRY(connection.execute("INSERT INTO editor_draft_assets (draft_id, asset_id) VALUES (?1, ?2)",
                                    input.draft_id, id));
    }
    const bool unchanged = stored.payload_sha256 == hash && input.payload_schema_version == draft.payload_schema_version;
    if (unchanged) {
      VARNEL_TRY(connection.execute(
          "UPDATE editor_drafts SET last_opened_at = ?1, updated_at = ?1 WHERE id = ?2 AND revision = ?3 AND state = "
          "'active'",
          now, input.draft_id, input.revision));
    } else {
      VARNEL_TRY(connection.execute(
          "UPDATE editor_drafts SET payload_schema_version = ?1, payload_json = ?2, payload_sha256 = ?3, revision = "
          "revision + 1, updated_at = ?4, last_opened_at = ?4 WHERE id = ?5 AND revision = ?6 AND state = 'active'",
          input.payload_schema_version, text, hash, now, input.draft_id, input.revision));
    }
    if (connection.changes() != 1) return changed_before_autosave();
    VARNEL_TRY(transaction.commit());
    // The row as the update left it, without reading the large row again.
    EditorDraftDto saved = draft;
    saved.payload = std::move(input.payload);
    saved.payload_schema_version = input.payload_schema_version;
    saved.revision = unchanged ? draft.revision : draft.revision + 1;
    saved.updated_at = now;
    saved.last_opened_at = now;
    return saved;
  });
}

Result<void> commit_editor_draft(const library::Database& database, const CommitEditorDraftInput& input) {
  VARNEL_TRY(validate_entity_id(input.draft_id, "editor draft"));
  if (input.target_entity_id) VARNEL_TRY(validate_entity_id(*input.target_entity_id, "editor draft target"));
  VARNEL_TRY(check_revision(input.revision));
  return database.with_connection([&](Connection& connection) -> Result<void> {
    const auto draft = VARNEL_TRY(load_draft(connection, input.draft_id));
    VARNEL_TRY(ensure_canonical_commit_matches(draft, draft.draft_kind, input.target_entity_id, draft.base_revision,
                                               draft.asset_draft_id));
    if (draft.state == "committed") return {};
    if (draft.state != "active" || draft.revision != input.revision) return changed_before_final_save();
    const auto now = VARNEL_TRY(now_millis());
    auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
    if (draft.asset_draft_id) {
      const auto staged = VARNEL_TRY(connection.query_one<std::int64_t>(
          "SELECT COUNT(*) FROM assets WHERE draft_id = ?1 AND lifecycle_state = 'staged' AND deleted_at IS NULL",
          *draft.asset_draft_id));
      if (staged.value_or(0) > 0) {
        return fail("editor_draft_assets_not_committed",
                    "The final authoring transaction did not promote every draft image.");
      }
      VARNEL_TRY(connection.execute(
          "UPDATE asset_drafts SET committed_at = COALESCE(committed_at, ?1), updated_at = ?1 WHERE id = ?2 AND "
          "canceled_at IS NULL",
          now, *draft.asset_draft_id));
    }
    VARNEL_TRY(commit_canonical_editor_draft(connection, EditorDraftCommitRef{input.draft_id, input.revision},
                                             draft.draft_kind, input.target_entity_id, draft.base_revision,
                                             draft.asset_draft_id, now));
    VARNEL_TRY(transaction.commit());
    return {};
  });
}

Result<void> discard_editor_draft(const library::Database& database, const DiscardEditorDraftInput& input) {
  VARNEL_TRY(validate_entity_id(input.draft_id, "editor draft"));
  VARNEL_TRY(check_revision(input.revision));
  return database.with_connection([&](Connection& connection) -> Result<void> {
    const auto draft = VARNEL_TRY(load_draft(connection, input.draft_id));
    if (draft.state == "discarded" || draft.state == "committed") return {};
    const auto changed = [] {
      return fail("editor_draft_changed", "This recovered draft changed before it could be discarded.");
    };
    if (draft.revision != input.revision) return changed();
    const auto now = VARNEL_TRY(now_millis());
    auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
    if (draft.asset_draft_id) {
      VARNEL_TRY(connection.execute(
          "UPDATE asset_drafts SET canceled_at = COALESCE(canceled_at, ?1), updated_at = ?1 WHERE id = ?2 AND "
          "committed_at IS NULL AND canceled_at IS NULL",
          now, *draft.asset_draft_id));
    }
    // The table keeps one end time per draft, so a conflicted draft's conflict time gives way to
    // its discard time.
    VARNEL_TRY(connection.execute(
        "UPDATE editor_drafts SET state = 'discarded', discarded_at = ?1, conflicted_at = NULL, updated_at = ?1, "
        "revision = revision + 1 "
        "WHERE id = ?2 AND revision = ?3 AND state IN ('active', 'conflicted')",
        now, input.draft_id, input.revision));
    if (connection.changes() != 1) return changed();
    VARNEL_TRY(transaction.commit());
    return {};
  });
}

Result<std::vector<EditorDraftDto>> list_editor_drafts(const library::Database& database) {
  return database.with_connection([](Connection& connection) -> Result<std::vector<EditorDraftDto>> {
    const auto ids = VARNEL_TRY(connection.query_all<std::string>(
        "SELECT id FROM editor_drafts WHERE state IN ('active', 'conflicted') ORDER BY updated_at DESC, id ASC"));
    std::vector<EditorDraftDto> drafts;
    for (const auto& id : ids) drafts.push_back(VARNEL_TRY(load_draft(connection, id)));
    return drafts;
  });
}

}  // namespace varnel::study::drafts
