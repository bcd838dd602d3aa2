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
  auto row = VARNEL_TRY(
      connection.query_one<std::string, std::int64_t, std::optional<std::string>>(kLookupSql, id));
  if (!row) return std::optional<AssetLocation>();
  auto& [mime_type, byte_size, path] = *row;
  return std::optional<AssetLocation>(AssetLocation{std::move(mime_type), byte_size, std::move(path)});
}

}  // namespace varnel::platform::asset_protocol
