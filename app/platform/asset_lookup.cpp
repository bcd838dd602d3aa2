#include "app/platform/asset_lookup.hpp"

#include "library/database/sqlite.hpp"

namespace varnel::platform::asset_protocol {

namespace {

constexpr const char* kLookupSql = R"sql(
SELECT a.mime_type,
       a.byte_size,
       CASE a.lifecycle_state
         WHEN 'ready' THEN a.relative_path
         WHEN 'staged' THEN (
           SELECT a.staged_relative_path
             FROM asset_drafts d
            WHERE d.id = a.draft_id
              AND d.committed_at IS NULL
              AND d.canceled_at IS NULL)
       END
  FROM assets a
 WHERE a.id = ?1
   AND a.deleted_at IS NULL
)sql";

}  // namespace

Result<std::optional<AssetLocation>> lookup_asset(library::sqlite::Connection& connection,
                                                  std::string_view id) {
  using library::sqlite::database_error;
  auto statement = connection.prepare(kLookupSql);
  if (!statement) return fail(database_error(statement.error()));
  if (auto bound = statement->bind(1, id); !bound) return fail(database_error(bound.error()));
  auto row = statement->step();
  if (!row) return fail(database_error(row.error()));
  if (!*row) return std::optional<AssetLocation>();

  auto mime_type = statement->text(0);
  if (!mime_type) return fail(database_error(mime_type.error()));
  auto byte_size = statement->integer(1);
  if (!byte_size) return fail(database_error(byte_size.error()));
  auto path = statement->optional_text(2);
  if (!path) return fail(database_error(path.error()));
  return std::optional<AssetLocation>(
      AssetLocation{std::move(*mime_type), *byte_size, std::move(*path)});
}

}  // namespace varnel::platform::asset_protocol
