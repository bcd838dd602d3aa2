#include "app/transfers/staged_imports.hpp"

#include <algorithm>
#include <tuple>

#include "app/foundation/entity_id.hpp"
#include "app/transfers/transfer_files.hpp"

namespace varnel::transfers {
namespace {

constexpr std::string_view kStagedFileLabel = "staged file";

}  // namespace

Result<ResolvedStagedImport> resolve_staged_import(library::sqlite::Connection& connection,
                                                   const platform::AppPaths& paths,
                                                   std::string_view staged_file_id,
                                                   ExternalImportPurpose purpose,
                                                   std::span<const ExternalFileKind> accepted) {
  VARNEL_TRY(validate_entity_id(staged_file_id, kStagedFileLabel));
  auto row = VARNEL_TRY((connection.query_one<std::string, std::string, std::int64_t, std::string,
                                              std::string, std::string, std::string>(
      "SELECT detected_kind, display_name, byte_size, sha256, state, purpose, relative_path "
      "FROM staged_external_imports WHERE id = ?1",
      staged_file_id)));
  if (!row) return fail("external_file_not_found", "The staged file is no longer available.");
  auto& [kind_text, display_name, byte_size, sha256, state, stored_purpose, relative_path] = *row;
  const ExternalFileKind kind = VARNEL_TRY(parse_kind(kind_text));
  if (stored_purpose != purpose_name(purpose)) {
    return fail("external_file_purpose_mismatch",
                "The staged file was selected for a different operation.");
  }
  if (std::find(accepted.begin(), accepted.end(), kind) == accepted.end()) {
    return fail("external_file_type_mismatch",
                "The staged file is not a supported type for this operation.");
  }
  if (state != "staged" && state != "consumed") {
    return fail("external_file_unavailable", "The staged file is no longer available.");
  }
  if (relative_path != import_relative_path(staged_file_id, kind_extension(kind))) {
    return fail("invalid_external_file_path",
                "The staged file path does not match its transfer identity.");
  }
  VARNEL_TRY(verify_file(paths.root(), relative_path, byte_size, sha256));
  return ResolvedStagedImport{paths.root() / relative_path, std::move(display_name)};
}

Result<void> mark_import_consumed_json(library::sqlite::Connection& connection,
                                       std::string_view staged_file_id,
                                       std::string_view result_json, std::int64_t at) {
  VARNEL_TRY(connection.execute(
      "UPDATE staged_external_imports SET state = 'consumed', result_json = ?2, "
      "consumed_at = COALESCE(consumed_at, ?3), updated_at = ?3 "
      "WHERE id = ?1 AND state IN ('staged', 'consumed')",
      staged_file_id, result_json, at));
  if (connection.changes() != 1) {
    return fail("external_file_state_changed",
                "The staged file changed before its import could be committed.");
  }
  return {};
}

Result<std::optional<std::string>> consumed_import_json(library::sqlite::Connection& connection,
                                                        std::string_view staged_file_id) {
  auto row = VARNEL_TRY((connection.query_one<std::string, std::string>(
      "SELECT state, result_json FROM staged_external_imports WHERE id = ?1", staged_file_id)));
  if (!row) return std::nullopt;
  auto& [state, result_json] = *row;
  if (state != "consumed" || result_json.empty()) return std::nullopt;
  return std::make_optional(std::move(result_json));
}

Result<void> release_staged_external_import(const library::Database& database,
                                            const platform::AppPaths& paths, const Clock& clock,
                                            const ReleaseExternalImportInput& input) {
  const std::string& id = input.staged_file_id;
  VARNEL_TRY(validate_entity_id(id, kStagedFileLabel));
  auto released = VARNEL_TRY(database.with_connection(
      [&](library::sqlite::Connection& connection) -> Result<std::optional<std::string>> {
        auto row = VARNEL_TRY((connection.query_one<std::string, std::string>(
            "SELECT relative_path, state FROM staged_external_imports WHERE id = ?1", id)));
        if (!row || std::get<1>(*row) == "consumed") return std::nullopt;
        const std::int64_t now = VARNEL_TRY(read_clock(clock));
        VARNEL_TRY(connection.execute(
            "UPDATE staged_external_imports SET state = 'released', released_at = ?2, "
            "updated_at = ?2 WHERE id = ?1 AND state <> 'consumed'",
            id, now));
        return std::make_optional(std::move(std::get<0>(*row)));
      }));
  if (!released) return {};
  // The stored path is deleted only when it names a file of the imports folder.
  if (names_file_in(*released, kImportsFolder)) VARNEL_TRY(remove_file(paths.root(), *released));
  VARNEL_TRY(remove_file(paths.root(), partial_relative_path(id)));
  return {};
}

Result<std::optional<StagedExternalFileDto>> load_import_by_operation(
    library::sqlite::Connection& connection, const platform::AppPaths& paths,
    std::string_view operation_id) {
  auto row = VARNEL_TRY((connection.query_one<std::string, std::string, std::string, std::string,
                                              std::int64_t, std::string, std::string, std::int64_t,
                                              std::string>(
      "SELECT id, purpose, detected_kind, display_name, byte_size, sha256, relative_path, "
      "expires_at, state FROM staged_external_imports WHERE operation_id = ?1",
      operation_id)));
  if (!row) return std::nullopt;
  auto& [id, purpose_text, kind_text, display_name, byte_size, sha256, relative_path, expires_at,
         state] = *row;
  if (state != "staged" && state != "consumed") {
    return fail("external_file_operation_conflict",
                "That external-file operation identifier is no longer reusable.");
  }
  if (!names_file_in(relative_path, kImportsFolder)) {
    return fail("external_file_missing", "The managed transfer file is missing.");
  }
  VARNEL_TRY(verify_file(paths.root(), relative_path, byte_size, sha256));
  const ExternalFileKind kind = VARNEL_TRY(parse_kind(kind_text));
  const ExternalImportPurpose purpose = VARNEL_TRY(parse_purpose(purpose_text));
  return std::make_optional(StagedExternalFileDto{
      std::move(id), purpose, kind, std::move(display_name), std::string(kind_media_type(kind)),
      byte_size, std::move(sha256), expires_at});
}

Result<std::vector<StagedExternalFileDto>> load_pick_replay(const library::Database& database,
                                                            const platform::AppPaths& paths,
                                                            std::string_view operation_id) {
  return database.with_connection(
      [&](library::sqlite::Connection& connection) -> Result<std::vector<StagedExternalFileDto>> {
        std::vector<StagedExternalFileDto> found;
        for (std::size_t index = 0; index < kMaxPickedFiles; ++index) {
          auto staged = VARNEL_TRY(
              load_import_by_operation(connection, paths, file_operation_id(operation_id, index)));
          if (!staged) break;
          found.push_back(std::move(*staged));
        }
        return found;
      });
}

}  // namespace varnel::transfers
