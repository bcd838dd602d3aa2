#pragma once

// Staged imports: files waiting in "transfers/imports" for the operation that will use them,
// one row of `staged_external_imports` each, keyed by the operation identifier that staged them.
//
// A consuming operation checks its id, asks consumed_import_result (a stored result ends it),
// resolves the import for its purpose and kinds, does its work and, inside the immediate
// transaction of its own writes, marks the import consumed with its result.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/platform/app_paths.hpp"
#include "app/transfers/kinds.hpp"
#include "library/database/database.hpp"

namespace varnel::transfers {

struct ResolvedStagedImport {
  std::filesystem::path path;
  std::string display_name;
};

// The import checked for the purpose, one of the accepted kinds, a usable state ("staged" or
// "consumed"), its canonical path and its recorded size and digest.
Result<ResolvedStagedImport> resolve_staged_import(library::sqlite::Connection& connection,
                                                   const platform::AppPaths& paths,
                                                   std::string_view staged_file_id,
                                                   ExternalImportPurpose purpose,
                                                   std::span<const ExternalFileKind> accepted);

// Records the consuming operation's result (compact JSON) on a "staged" or "consumed" row;
// "external_file_state_changed" for any other row. Runs inside the caller's transaction.
Result<void> mark_import_consumed_json(library::sqlite::Connection& connection,
                                       std::string_view staged_file_id,
                                       std::string_view result_json, std::int64_t at);
// The stored result text of a consumed row, nothing otherwise.
Result<std::optional<std::string>> consumed_import_json(library::sqlite::Connection& connection,
                                                        std::string_view staged_file_id);

template <class T>
Result<void> mark_import_consumed(library::sqlite::Connection& connection,
                                  std::string_view staged_file_id, const T& result,
                                  std::int64_t at) {
  auto text = json::to_compact(json::encode(result));
  if (!text) return fail(CommandError::serialization("staged file result", "encoding failed"));
  return mark_import_consumed_json(connection, staged_file_id, *text, at);
}

template <class T>
Result<std::optional<T>> consumed_import_result(library::sqlite::Connection& connection,
                                                std::string_view staged_file_id) {
  auto text = VARNEL_TRY(consumed_import_json(connection, staged_file_id));
  if (!text) return std::optional<T>();
  auto parsed = json::parse_strict(*text);
  if (!parsed) return fail(CommandError::serialization("staged file result", parsed.error()));
  auto decoded = json::decode<T>(*parsed);
  if (!decoded) return fail(CommandError::serialization("staged file result", decoded.error()));
  return std::make_optional(std::move(*decoded));
}

// Gives a staged import up: the row becomes "released" (a consumed row is kept as it is) and its
// complete and partial files are deleted after the connection is given back.
Result<void> release_staged_external_import(const library::Database& database,
                                            const platform::AppPaths& paths, const Clock& clock,
                                            const ReleaseExternalImportInput& input);

// The import an earlier run of the same operation staged: nothing without a row,
// "external_file_operation_conflict" unless it is "staged" or "consumed", then its file verified.
Result<std::optional<StagedExternalFileDto>> load_import_by_operation(
    library::sqlite::Connection& connection, const platform::AppPaths& paths,
    std::string_view operation_id);

// The files an earlier run of a pick of several files staged: the per-file identifiers looked
// up in index order, up to the first one without a row.
Result<std::vector<StagedExternalFileDto>> load_pick_replay(const library::Database& database,
                                                            const platform::AppPaths& paths,
                                                            std::string_view operation_id);

}  // namespace varnel::transfers
