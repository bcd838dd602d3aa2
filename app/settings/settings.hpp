#pragma once

// The learner's application settings: the value and its keys (settings_model.hpp), its rows in
// the library (settings_storage.hpp) and the rules a saved object meets
// (settings_validation.hpp). The commands' operations are here.

#include "app/foundation/error.hpp"
#include "app/settings/settings_model.hpp"
#include "app/settings/settings_storage.hpp"
#include "app/settings/settings_validation.hpp"
#include "library/database/database.hpp"

namespace varnel::platform {
class AppPaths;
}

namespace varnel::app::settings {

// Validates (the first failure is returned and nothing is written), stores all 21 keys, removes
// the legacy keys and returns the settings it was given. The rows are stamped with the time of
// `now`; its failure is "invalid_system_clock".
Result<AppSettingsDto> save_settings(const library::Database& database,
                                     const AppSettingsDto& settings, const Clock& now = utc_now_millis);

Result<AppInfoDto> get_app_info(const library::Database& database, const platform::AppPaths& paths);

}  // namespace varnel::app::settings
