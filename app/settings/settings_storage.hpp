#pragma once

// Settings in the library: one row per key of the settings record in the table app_settings,
// the value as its compact JSON text, with the time it was written. A missing row reads as the
// key's default; a few keys have rules of their own (the legacy motion switches, the font that
// the schema seeded).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/settings/settings_model.hpp"
#include "library/database/sqlite.hpp"

namespace varnel::app::settings {

// Reads all settings, with defaults and legacy fall-backs. No transaction of its own: inside a
// caller's transaction it sees that transaction's state.
Result<AppSettingsDto> load_settings(library::sqlite::Connection& connection);

// Stores every key (encoded before anything is written) stamped with the time of `now` (its
// failure is "invalid_system_clock"), and removes the legacy keys, in one transaction. Does not
// validate.
Result<void> save_settings_in_connection(library::sqlite::Connection& connection,
                                         const AppSettingsDto& settings,
                                         const Clock& now = utc_now_millis);

// Typed single reads: a missing row gives the default; a stored value of another type is the
// serialization error.
Result<std::string> get_setting(library::sqlite::Connection& connection, std::string_view key,
                                std::string fallback);
Result<bool> get_setting(library::sqlite::Connection& connection, std::string_view key,
                         bool fallback);
Result<double> get_setting(library::sqlite::Connection& connection, std::string_view key,
                           double fallback);
Result<std::int64_t> get_setting(library::sqlite::Connection& connection, std::string_view key,
                                 std::int64_t fallback);
Result<std::optional<std::string>> get_optional_setting(library::sqlite::Connection& connection,
                                                        std::string_view key);

// A font setting: "plex" when missing, and "plex" for the "system" value the schema seeded (a
// "system" the learner saved has a non-zero time and stays "system").
Result<std::string> get_font_setting(library::sqlite::Connection& connection,
                                     std::string_view key);

}  // namespace varnel::app::settings
