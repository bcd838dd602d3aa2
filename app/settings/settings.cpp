#include "app/settings/settings.hpp"

#include "app/foundation/redaction.hpp"
#include "app/platform/app_paths.hpp"

namespace varnel::app::settings {
namespace {

using library::sqlite::Connection;
using library::sqlite::or_database_error;

// Paths as text, with invalid UTF-8 sequences replaced by U+FFFD.
std::string lossy_text(const std::filesystem::path& path) { return logging::valid_utf8(path.native()); }

}  // namespace

Result<AppSettingsDto> save_settings(const library::Database& database,
                                     const AppSettingsDto& settings, const Clock& now) {
  VARNEL_TRY(validate_settings(settings));
  VARNEL_TRY(database.with_connection([&](Connection& connection) {
    return save_settings_in_connection(connection, settings, now);
  }));
  return settings;
}

Result<AppInfoDto> get_app_info(const library::Database& database,
                                const platform::AppPaths& paths) {
  const std::int64_t version = VARNEL_TRY(database.with_connection(
      [](Connection& connection) { return or_database_error(connection.user_version()); }));
  AppInfoDto info;
  info.app_version = std::string(kAppVersion);
  info.data_directory = lossy_text(paths.root());
  info.database_path = lossy_text(paths.root() / "library.sqlite3");
  info.image_directory = lossy_text(paths.root() / "assets" / "images");
  info.diagnostic_log_path = lossy_text(paths.root() / "diagnostics" / "varnel.jsonl");
  info.database_schema_version = version;
  return info;
}

}  // namespace varnel::app::settings
