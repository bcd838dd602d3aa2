#include "app/transfers/prepared_exports.hpp"

#include <tuple>

#include "app/foundation/entity_id.hpp"
#include "app/foundation/utf8.hpp"
#include "app/transfers/transfer_files.hpp"

namespace varnel::transfers {
namespace {

constexpr std::string_view kLabel = "prepared export";

Unexpected<CommandError> unavailable(std::string code) {
  return fail(std::move(code), "The prepared export is no longer available.");
}

// The row's path must name a file of the exports folder before it is opened or deleted.
Result<void> check_export_path(std::string_view relative_path) {
  if (!names_file_in(relative_path, kExportsFolder)) {
    return fail("external_file_missing", "The managed transfer file is missing.");
  }
  return {};
}

}  // namespace

Result<PreparedExportDto> register_prepared_export_json(
    library::sqlite::Connection& connection, const platform::AppPaths& paths, const Clock& clock,
    std::string_view operation_id, std::string_view purpose, std::string_view suggested_filename,
    std::string_view media_type, std::string_view relative_path, std::string_view summary_json) {
  VARNEL_TRY(validate_entity_id(operation_id, kLabel));
  VARNEL_TRY(check_export_path(relative_path));
  const FileDigest digest = VARNEL_TRY(hash_file(paths.root(), relative_path));
  if (digest.byte_size <= 0) return fail("empty_prepared_export", "The prepared export is empty.");
  const std::int64_t now = VARNEL_TRY(read_clock(clock));
  const std::int64_t expires_at = transfer_expiry(now);
  VARNEL_TRY(connection.execute(
      "INSERT INTO prepared_exports (id, operation_id, purpose, suggested_filename, media_type, "
      "byte_size, sha256, relative_path, state, summary_json, created_at, updated_at, expires_at) "
      "VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, 'prepared', ?8, ?9, ?9, ?10)",
      operation_id, purpose, suggested_filename, media_type, digest.byte_size, digest.sha256,
      relative_path, summary_json, now, expires_at));
  return PreparedExportDto{std::string(operation_id), std::string(purpose),
                           std::string(suggested_filename), std::string(media_type),
                           digest.byte_size, digest.sha256, expires_at};
}

Result<StoredPreparedExport> load_prepared_export(library::sqlite::Connection& connection,
                                                  const platform::AppPaths& paths,
                                                  std::string_view id) {
  auto row = VARNEL_TRY((connection.query_one<std::string, std::string, std::string, std::int64_t,
                                              std::string, std::string, std::string, std::string,
                                              std::int64_t>(
      "SELECT purpose, suggested_filename, media_type, byte_size, sha256, relative_path, state, "
      "summary_json, expires_at FROM prepared_exports WHERE id = ?1",
      id)));
  if (!row) return unavailable("prepared_export_not_found");
  auto& [purpose, name, media_type, size, sha256, relative_path, state, summary, expires_at] = *row;
  if (state != "prepared" && state != "published") return unavailable("prepared_export_unavailable");
  VARNEL_TRY(check_export_path(relative_path));
  VARNEL_TRY(verify_file(paths.root(), relative_path, size, sha256));
  return StoredPreparedExport{{std::string(id), std::move(purpose), std::move(name),
                               std::move(media_type), size, std::move(sha256), expires_at},
                              std::move(relative_path),
                              std::move(summary)};
}

Result<void> release_prepared_export(const library::Database& database,
                                     const platform::AppPaths& paths, const Clock& clock,
                                     const PreparedExportInput& input) {
  const std::string& id = input.prepared_export_id;
  VARNEL_TRY(validate_entity_id(id, kLabel));
  auto path = VARNEL_TRY(database.with_connection(
      [&](library::sqlite::Connection& connection) -> Result<std::optional<std::string>> {
        auto relative = VARNEL_TRY((connection.query_one<std::string>(
            "SELECT relative_path FROM prepared_exports WHERE id = ?1", id)));
        if (!relative) return std::nullopt;
        const std::int64_t now = VARNEL_TRY(read_clock(clock));
        VARNEL_TRY(connection.execute(
            "UPDATE prepared_exports SET state = 'released', released_at = ?2, updated_at = ?2 "
            "WHERE id = ?1",
            id, now));
        return relative;
      }));
  if (path && names_file_in(*path, kExportsFolder)) VARNEL_TRY(remove_file(paths.root(), *path));
  return {};
}

Result<void> mark_prepared_export_published(library::sqlite::Connection& connection,
                                            std::string_view id, std::int64_t completed_at) {
  VARNEL_TRY(connection.execute(
      "UPDATE prepared_exports SET state = 'published', published_at = ?2, updated_at = ?2 "
      "WHERE id = ?1 AND state IN ('prepared', 'published')",
      id, completed_at));
  if (connection.changes() != 1) {
    return fail("prepared_export_state_changed",
                "The prepared export changed while it was being published.");
  }
  return {};
}

Result<StoredPreparedTransfer> load_prepared_transfer(library::sqlite::Connection& connection,
                                                      const platform::AppPaths& paths,
                                                      std::string_view id) {
  StoredPreparedExport stored = VARNEL_TRY(load_prepared_export(connection, paths, id));
  std::string name = VARNEL_TRY(validate_display_name(stored.record.suggested_filename));
  std::string media_type = VARNEL_TRY(validate_media_type(stored.record.media_type));
  return StoredPreparedTransfer{std::move(stored.record.id), std::move(name), std::move(media_type),
                                std::move(stored.relative_path), stored.record.byte_size};
}

Result<std::pair<std::string, std::string>> validate_publish_result(
    std::int64_t expected_bytes, const platform::PublishedExport& report) {
  if (expected_bytes < 0 || report.byte_size != static_cast<std::uint64_t>(expected_bytes)) {
    return fail("external_file_transfer_mismatch",
                "The platform file adapter reported an incomplete export.");
  }
  std::string name = VARNEL_TRY(validate_display_name(report.display_name));
  const std::string_view kind = is_valid_utf8(report.destination_kind)
                                    ? trim_unicode_white_space(report.destination_kind)
                                    : std::string_view();
  std::size_t characters = 0;
  for (char c : kind) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (characters == 0 || characters > 80 || has_control_character(kind)) {
    return fail("invalid_export_destination_kind", "The platform export destination is invalid.");
  }
  return std::make_pair(std::move(name), std::string(kind));
}

Result<std::optional<PublishReceiptDto>> publish_prepared_export(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    platform::ExternalFilePort& port, const platform::ShellHandle& shell,
    const PreparedExportInput& input) {
  const std::string& id = input.prepared_export_id;
  VARNEL_TRY(validate_entity_id(id, kLabel));
  const StoredPreparedTransfer transfer = VARNEL_TRY(database.with_connection(
      [&](library::sqlite::Connection& connection) { return load_prepared_transfer(connection, paths, id); }));
  if (transfer.byte_size < 0) {
    return fail("prepared_export_size_invalid", "The prepared export has an invalid recorded size.");
  }
  platform::ExportSource source{paths.root() / transfer.relative_path, transfer.suggested_filename,
                                transfer.media_type, static_cast<std::uint64_t>(transfer.byte_size)};
  auto published = VARNEL_TRY(
      port.publish_export(shell, export_request(transfer.suggested_filename), std::move(source)).get());
  if (!published) return std::nullopt;
  auto [display_name, destination_kind] = VARNEL_TRY(validate_publish_result(transfer.byte_size, *published));
  const std::int64_t completed_at = VARNEL_TRY(read_clock(clock));
  VARNEL_TRY(database.with_connection([&](library::sqlite::Connection& connection) {
    return mark_prepared_export_published(connection, id, completed_at);
  }));
  return std::make_optional(PublishReceiptDto{id, std::move(display_name), std::move(destination_kind),
                                              completed_at});
}

}  // namespace varnel::transfers
