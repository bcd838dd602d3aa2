#pragma once

// The learner's application settings: 21 named values stored one row per key, as JSON text, in
// the library table app_settings. Reading never validates (it returns what is stored, or the
// default of a missing key); validation happens when the whole object is saved.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "library/database/database.hpp"

namespace varnel::platform {
class AppPaths;
}

namespace varnel::app::settings {

inline constexpr std::string_view kAppVersion = "0.1.1";

// The settings object that crosses the command boundary; its JSON keys in table order.
struct AppSettingsDto {
  std::string theme = "dark";
  std::string ui_font = "plex";
  std::string card_font = "plex";
  std::int64_t ui_scale = 100;
  std::int64_t card_base_size = 18;
  std::string motion_preference = "system";
  std::string material_preference = "automatic";
  bool decorative_artwork = true;
  bool celebrations_enabled = true;
  bool tutorials_enabled = false;
  bool confirm_deletions = true;
  bool practice_shuffle = true;
  bool display_question_on_answer = true;
  double desired_retention = 0.9;
  std::int64_t daily_new_limit = 20;
  std::int64_t daily_review_limit = 200;
  std::int64_t new_day_start_hour = 4;
  std::string guide_pdf_theme = "sage";
  bool guide_pdf_include_notes = true;
  bool lecture_audio_with_new_lessons = true;
  std::int64_t speech_auto_send_seconds = 2;

  bool operator==(const AppSettingsDto&) const = default;
};

// The command argument: a JSON object with exactly the 21 keys; the last four may be left out
// and take their defaults, and so may displayQuestionOnAnswer (true). Types are strict.
bool decode_json(const json::Value& value, AppSettingsDto& out, std::string& error);
json::Value encode_json(const AppSettingsDto& settings);

// The application information reply.
struct AppInfoDto {
  std::string app_version;
  std::string data_directory;
  std::string database_path;
  std::string image_directory;
  std::string diagnostic_log_path;
  std::int64_t database_schema_version = 0;
};
json::Value encode_json(const AppInfoDto& info);

// The current Unix time in milliseconds, or "invalid_system_clock".
using NowFn = std::function<Result<std::int64_t>()>;
// The process-wide platform clock.
Result<std::int64_t> platform_now();

// Reads all settings, with defaults and legacy fall-backs. No transaction of its own: inside a
// caller's transaction it sees that transaction's state.
Result<AppSettingsDto> load_settings(library::sqlite::Connection& connection);

// Validates (the first failure is returned and nothing is written), stores all 21 keys, removes
// the legacy keys and returns the settings it was given.
Result<AppSettingsDto> save_settings(const library::Database& database,
                                     const AppSettingsDto& settings, const NowFn& now = platform_now);

// The storing step of save_settings, without validation.
Result<void> save_settings_in_connection(library::sqlite::Connection& connection,
                                         const AppSettingsDto& settings,
                                         const NowFn& now = platform_now);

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

// One of the fifteen built-in fonts, or "custom:" and an installed family name; else
// "invalid_font".
Result<void> validate_font(std::string_view font);
// A study guide theme; else "invalid_guide_pdf_theme".
Result<void> validate_choice(std::string_view theme);
std::string_view default_guide_pdf_theme();

// The desired-retention check of the scheduler: finite and from 0.8 to 0.97.
Result<void> validate_desired_retention(double retention);

Result<AppInfoDto> get_app_info(const library::Database& database, const platform::AppPaths& paths);

}  // namespace varnel::app::settings
