#pragma once

// Prepared exports: files an export command wrote to "transfers/exports", registered with their
// size, digest and summary, idempotent by operation identifier, handed to the platform's save
// dialog or share facility and finally released (the file deleted, the row kept).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/ports.hpp"
#include "app/transfers/kinds.hpp"
#include "library/database/database.hpp"

namespace varnel::transfers {

struct StoredPreparedExport {
  PreparedExportDto record;
  std::string relative_path;
  std::string summary_json;
};

// What a save or share hands to the platform: the checked name and media type and the file.
struct StoredPreparedTransfer {
  std::string id;
  std::string suggested_filename;
  std::string media_type;
  std::string relative_path;
  std::int64_t byte_size = 0;
};

// Registers the export file at `relative_path` (a file of "transfers/exports") with its summary
// JSON: hashes it, refuses an empty file ("empty_prepared_export") and inserts the "prepared" row.
Result<PreparedExportDto> register_prepared_export_json(library::sqlite::Connection& connection,
                                                        const platform::AppPaths& paths,
                                                        const Clock& clock,
                                                        std::string_view operation_id,
                                                        std::string_view purpose,
                                                        std::string_view suggested_filename,
                                                        std::string_view media_type,
                                                        std::string_view relative_path,
                                                        std::string_view summary_json);

template <class Summary>
Result<PreparedExportDto> register_prepared_export(
    library::sqlite::Connection& connection, const platform::AppPaths& paths, const Clock& clock,
    std::string_view operation_id, std::string_view purpose, std::string_view suggested_filename,
    std::string_view media_type, std::string_view relative_path, const Summary& summary) {
  auto text = json::to_compact(json::encode(summary));
  if (!text) return fail(CommandError::serialization("export summary", "encoding failed"));
  return register_prepared_export_json(connection, paths, clock, operation_id, purpose,
                                       suggested_filename, media_type, relative_path, *text);
}

// The export stored under the identifier: "prepared_export_not_found", "prepared_export_unavailable"
// unless "prepared" or "published", then its file verified.
Result<StoredPreparedExport> load_prepared_export(library::sqlite::Connection& connection,
                                                  const platform::AppPaths& paths,
                                                  std::string_view id);

// The export registered under (operation id, purpose) with its summary, for a replay.
template <class Summary>
Result<std::optional<std::pair<PreparedExportDto, Summary>>> load_prepared_export_summary(
    library::sqlite::Connection& connection, const platform::AppPaths& paths,
    std::string_view operation_id, std::string_view purpose) {
  auto id = VARNEL_TRY((connection.query_one<std::string>(
      "SELECT id FROM prepared_exports WHERE operation_id = ?1 AND purpose = ?2", operation_id,
      purpose)));
  if (!id) return std::nullopt;
  StoredPreparedExport stored = VARNEL_TRY(load_prepared_export(connection, paths, *id));
  auto parsed = json::parse_strict(stored.summary_json);
  if (!parsed) return fail(CommandError::serialization("export summary", parsed.error()));
  auto summary = json::decode<Summary>(*parsed);
  if (!summary) return fail(CommandError::serialization("export summary", summary.error()));
  return std::make_optional(std::make_pair(std::move(stored.record), std::move(*summary)));
}

// Sets the row "released" and then deletes its file (a missing file is fine).
Result<void> release_prepared_export(const library::Database& database,
                                     const platform::AppPaths& paths, const Clock& clock,
                                     const PreparedExportInput& input);

// "published" at `completed_at`, only while "prepared" or "published"
// ("prepared_export_state_changed" otherwise).
Result<void> mark_prepared_export_published(library::sqlite::Connection& connection,
                                            std::string_view id, std::int64_t completed_at);

// The export loaded for the save dialog or the share facility: the row usable, its file
// unchanged, its stored name and media type checked.
Result<StoredPreparedTransfer> load_prepared_transfer(library::sqlite::Connection& connection,
                                                      const platform::AppPaths& paths,
                                                      std::string_view id);

struct PublishReceiptDto {
  std::string prepared_export_id;
  std::string display_name;
  std::string destination_kind;
  std::int64_t completed_at = 0;

  bool operator==(const PublishReceiptDto&) const = default;
};
constexpr auto json_record(json::Tag<PublishReceiptDto>) {
  using R = PublishReceiptDto;
  return json::record<R>("PublishReceiptDto",
                         json::required("preparedExportId", &R::prepared_export_id),
                         json::required("displayName", &R::display_name),
                         json::required("destinationKind", &R::destination_kind),
                         json::required("completedAt", &R::completed_at));
}

// Saves a prepared export through the platform's save dialog: loads it, hands its file to the
// port, checks the port's report and marks the export published. Nothing when the learner
// closes the dialog (the export stays as it was).
Result<std::optional<PublishReceiptDto>> publish_prepared_export(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    platform::ExternalFilePort& port, const platform::ShellHandle& shell,
    const PreparedExportInput& input);

// The platform's report of a saved export: all bytes written, a valid name, a destination kind
// of 1 to 80 characters. Gives the trimmed name and kind.
Result<std::pair<std::string, std::string>> validate_publish_result(
    std::int64_t expected_bytes, const platform::PublishedExport& report);

}  // namespace varnel::transfers
