#include "app/settings/settings.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "app/commands/codec.hpp"
#include "app/foundation/redaction.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/identifiers.hpp"

namespace varnel::app::settings {
namespace {

using library::sqlite::Connection;
using library::sqlite::or_database_error;

constexpr std::array<std::string_view, 4> kThemes = {"dark", "light", "console", "synthwave"};
constexpr std::array<std::string_view, 4> kMotionPreferences = {"system", "full", "reduced",
                                                                "none"};
constexpr std::array<std::string_view, 3> kMaterialPreferences = {"automatic", "rich", "simple"};
constexpr std::array<std::string_view, 4> kGuideThemes = {"slate", "navy", "sage", "plum"};
constexpr std::array<std::string_view, 15> kBuiltInFonts = {
    "plex",   "albert", "space-grotesk", "spline-sans", "sora",     "roboto", "roboto-slab",
    "sofia-sans", "lato", "ubuntu",     "system",      "atkinson", "humanist", "serif", "mono"};

constexpr std::string_view kCustomFontPrefix = "custom:";
constexpr std::size_t kMaxCustomFontBytes = 200;
constexpr std::int64_t kMaxDailyLimit = 10000;
constexpr std::int64_t kMaxSpeechAutoSendSeconds = 10;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& choices, std::string_view value) {
  for (auto choice : choices) {
    if (choice == value) return true;
  }
  return false;
}

// The stored JSON text of one value, as the canonical writer writes it.
Result<std::string> to_value_json(const json::Value& value) {
  auto text = json::to_compact(value);
  if (!text) return fail(CommandError::serialization("a setting value is not valid UTF-8"));
  return std::move(*text);
}

// The stored row of a key: its value_json and updated_at, or nullopt.
struct StoredRow {
  std::string value_json;
  std::int64_t updated_at = 0;
};

Result<std::optional<StoredRow>> read_row(Connection& connection, std::string_view key) {
  auto statement =
      connection.prepare("SELECT value_json, updated_at FROM app_settings WHERE key = ?1");
  if (!statement) return fail(library::sqlite::database_error(statement.error()));
  if (auto bound = statement->bind(1, key); !bound) {
    return fail(library::sqlite::database_error(bound.error()));
  }
  auto row = statement->step();
  if (!row) return fail(library::sqlite::database_error(row.error()));
  if (!*row) return std::optional<StoredRow>();
  auto value = or_database_error(statement->text(0));
  if (!value) return fail(std::move(value).error());
  auto updated_at = or_database_error(statement->integer(1));
  if (!updated_at) return fail(std::move(updated_at).error());
  return std::optional<StoredRow>(StoredRow{std::move(*value), *updated_at});
}

// Decodes a stored value with the command layer's codec; a mismatch is the serialization error.
template <class T>
Result<T> decode_stored(std::string_view key, const std::string& value_json) {
  auto parsed = json::parse_strict(value_json);
  if (!parsed) {
    return fail(CommandError::serialization("setting " + std::string(key) + ": " + parsed.error()));
  }
  T out{};
  std::string error;
  if constexpr (std::is_same_v<T, std::int64_t>) {
    // An integer setting does not accept a number with a fraction.
    if (!parsed->is_number_integer()) {
      return fail(CommandError::serialization("setting " + std::string(key) +
                                              " is not an integer"));
    }
  }
  if (!commands::Codec<T>::decode(*parsed, out, error)) {
    return fail(CommandError::serialization("setting " + std::string(key) + ": " + error));
  }
  return out;
}

template <class T>
Result<T> typed_setting(Connection& connection, std::string_view key, T fallback) {
  auto row = read_row(connection, key);
  if (!row) return fail(std::move(row).error());
  if (!*row) return fallback;
  return decode_stored<T>(key, (*row)->value_json);
}

Result<void> check(bool ok, const char* code, std::string message) {
  if (ok) return {};
  return fail(code, std::move(message));
}

Result<void> validate(const AppSettingsDto& s) {
  if (auto r = check(one_of(kThemes, s.theme), "invalid_theme",
                     "Select one of the available application themes.");
      !r) {
    return r;
  }
  if (auto r = validate_font(s.ui_font); !r) return r;
  if (auto r = validate_font(s.card_font); !r) return r;
  if (auto r = check(one_of(kMotionPreferences, s.motion_preference), "invalid_motion_preference",
                     "Select an available motion preference.");
      !r) {
    return r;
  }
  if (auto r = check(one_of(kMaterialPreferences, s.material_preference),
                     "invalid_material_preference", "Select an available material preference.");
      !r) {
    return r;
  }
  if (auto r = check(s.ui_scale >= 80 && s.ui_scale <= 140, "invalid_ui_scale",
                     "Interface scale must be between 80% and 140%.");
      !r) {
    return r;
  }
  if (auto r = check(s.card_base_size >= 12 && s.card_base_size <= 32, "invalid_card_size",
                     "Default card text size must be between 12 and 32 pixels.");
      !r) {
    return r;
  }
  const auto daily_ok = [](std::int64_t limit) { return limit >= 0 && limit <= kMaxDailyLimit; };
  if (auto r = check(daily_ok(s.daily_new_limit) && daily_ok(s.daily_review_limit),
                     "invalid_daily_limit",
                     "Daily card limits must be between 0 and " + std::to_string(kMaxDailyLimit) +
                         ".");
      !r) {
    return r;
  }
  if (auto r = validate_choice(s.guide_pdf_theme); !r) return r;
  if (auto r = check(s.speech_auto_send_seconds >= 0 &&
                         s.speech_auto_send_seconds <= kMaxSpeechAutoSendSeconds,
                     "invalid_speech_auto_send",
                     "The pause before a spoken question is sent must be between 0 and " +
                         std::to_string(kMaxSpeechAutoSendSeconds) + " seconds.");
      !r) {
    return r;
  }
  if (auto r = check(s.new_day_start_hour >= 0 && s.new_day_start_hour <= 23,
                     "invalid_new_day_start_hour",
                     "The new day must start on a whole hour from 12 a.m. through 11 p.m.");
      !r) {
    return r;
  }
  return validate_desired_retention(s.desired_retention);
}

// Paths as text, with invalid UTF-8 sequences replaced by U+FFFD.
std::string lossy_text(const std::filesystem::path& path) { return logging::valid_utf8(path.native()); }

}  // namespace

bool decode_json(const json::Value& value, AppSettingsDto& out, std::string& error) {
  using commands::read_field;
  using commands::read_field_or;
  json::ObjectReader r(value, "settings");
  AppSettingsDto s;
  const bool ok =
      read_field(r, "theme", s.theme) && read_field(r, "uiFont", s.ui_font) &&
      read_field(r, "cardFont", s.card_font) && read_field(r, "uiScale", s.ui_scale) &&
      read_field(r, "cardBaseSize", s.card_base_size) &&
      read_field(r, "motionPreference", s.motion_preference) &&
      read_field(r, "materialPreference", s.material_preference) &&
      read_field(r, "decorativeArtwork", s.decorative_artwork) &&
      read_field(r, "celebrationsEnabled", s.celebrations_enabled) &&
      read_field(r, "tutorialsEnabled", s.tutorials_enabled) &&
      read_field(r, "confirmDeletions", s.confirm_deletions) &&
      read_field(r, "practiceShuffle", s.practice_shuffle) &&
      read_field_or(r, "displayQuestionOnAnswer", s.display_question_on_answer, true) &&
      read_field(r, "desiredRetention", s.desired_retention) &&
      read_field(r, "dailyNewLimit", s.daily_new_limit) &&
      read_field(r, "dailyReviewLimit", s.daily_review_limit) &&
      read_field(r, "newDayStartHour", s.new_day_start_hour) &&
      read_field_or(r, "guidePdfTheme", s.guide_pdf_theme,
                    std::string(default_guide_pdf_theme())) &&
      read_field_or(r, "guidePdfIncludeNotes", s.guide_pdf_include_notes, true) &&
      read_field_or(r, "lectureAudioWithNewLessons", s.lecture_audio_with_new_lessons, true) &&
      read_field_or(r, "speechAutoSendSeconds", s.speech_auto_send_seconds, std::int64_t{2}) &&
      r.no_other_keys();
  if (!ok) {
    error = r.error();
    return false;
  }
  out = std::move(s);
  return true;
}

json::Value encode_json(const AppSettingsDto& s) {
  json::Value out = json::Value::object();
  out["theme"] = s.theme;
  out["uiFont"] = s.ui_font;
  out["cardFont"] = s.card_font;
  out["uiScale"] = s.ui_scale;
  out["cardBaseSize"] = s.card_base_size;
  out["motionPreference"] = s.motion_preference;
  out["materialPreference"] = s.material_preference;
  out["decorativeArtwork"] = s.decorative_artwork;
  out["celebrationsEnabled"] = s.celebrations_enabled;
  out["tutorialsEnabled"] = s.tutorials_enabled;
  out["confirmDeletions"] = s.confirm_deletions;
  out["practiceShuffle"] = s.practice_shuffle;
  out["displayQuestionOnAnswer"] = s.display_question_on_answer;
  out["desiredRetention"] = s.desired_retention;
  out["dailyNewLimit"] = s.daily_new_limit;
  out["dailyReviewLimit"] = s.daily_review_limit;
  out["newDayStartHour"] = s.new_day_start_hour;
  out["guidePdfTheme"] = s.guide_pdf_theme;
  out["guidePdfIncludeNotes"] = s.guide_pdf_include_notes;
  out["lectureAudioWithNewLessons"] = s.lecture_audio_with_new_lessons;
  out["speechAutoSendSeconds"] = s.speech_auto_send_seconds;
  return out;
}

json::Value encode_json(const AppInfoDto& info) {
  json::Value out = json::Value::object();
  out["appVersion"] = info.app_version;
  out["dataDirectory"] = info.data_directory;
  out["databasePath"] = info.database_path;
  out["imageDirectory"] = info.image_directory;
  out["diagnosticLogPath"] = info.diagnostic_log_path;
  out["databaseSchemaVersion"] = info.database_schema_version;
  return out;
}

Result<std::int64_t> platform_now() { return platform::unix_time_millis(); }

Result<std::string> get_setting(Connection& connection, std::string_view key,
                                std::string fallback) {
  return typed_setting<std::string>(connection, key, std::move(fallback));
}
Result<bool> get_setting(Connection& connection, std::string_view key, bool fallback) {
  return typed_setting<bool>(connection, key, fallback);
}
Result<double> get_setting(Connection& connection, std::string_view key, double fallback) {
  return typed_setting<double>(connection, key, fallback);
}
Result<std::int64_t> get_setting(Connection& connection, std::string_view key,
                                 std::int64_t fallback) {
  return typed_setting<std::int64_t>(connection, key, fallback);
}

Result<std::optional<std::string>> get_optional_setting(Connection& connection,
                                                        std::string_view key) {
  auto row = read_row(connection, key);
  if (!row) return fail(std::move(row).error());
  if (!*row) return std::optional<std::string>();
  auto text = decode_stored<std::string>(key, (*row)->value_json);
  if (!text) return fail(std::move(text).error());
  return std::optional<std::string>(std::move(*text));
}

Result<std::string> get_font_setting(Connection& connection, std::string_view key) {
  auto row = read_row(connection, key);
  if (!row) return fail(std::move(row).error());
  if (!*row) return std::string("plex");
  auto font = decode_stored<std::string>(key, (*row)->value_json);
  if (!font) return font;
  // The schema seeds "system" with time 0; the default font is "plex" until the learner saves.
  if (*font == "system" && (*row)->updated_at == 0) return std::string("plex");
  return font;
}

Result<AppSettingsDto> load_settings(Connection& connection) {
  AppSettingsDto s;
  auto motion = get_optional_setting(connection, "motionPreference");
  if (!motion) return fail(std::move(motion).error());
  if (*motion) {
    s.motion_preference = **motion;
  } else {
    auto animations = get_setting(connection, "animationsEnabled", true);
    if (!animations) return fail(std::move(animations).error());
    auto reduce = get_setting(connection, "reduceMotion", false);
    if (!reduce) return fail(std::move(reduce).error());
    s.motion_preference = !*animations ? "none" : *reduce ? "reduced" : "system";
  }
  auto theme = get_optional_setting(connection, "theme");
  if (!theme) return fail(std::move(theme).error());
  s.theme = theme->value_or("dark");

  auto ui_font = get_font_setting(connection, "uiFont");
  if (!ui_font) return fail(std::move(ui_font).error());
  s.ui_font = std::move(*ui_font);
  auto card_font = get_font_setting(connection, "cardFont");
  if (!card_font) return fail(std::move(card_font).error());
  s.card_font = std::move(*card_font);

  const AppSettingsDto defaults;
  // The remaining keys in table order; the first failure ends the load.
  auto read = [&connection](std::string_view key, auto& field, auto fallback) -> Result<void> {
    auto value = get_setting(connection, key, fallback);
    if (!value) return fail(std::move(value).error());
    field = std::move(*value);
    return {};
  };
  Result<void> r;
  if (!(r = read("uiScale", s.ui_scale, defaults.ui_scale)) ||
      !(r = read("cardBaseSize", s.card_base_size, defaults.card_base_size)) ||
      !(r = read("materialPreference", s.material_preference, defaults.material_preference)) ||
      !(r = read("decorativeArtwork", s.decorative_artwork, defaults.decorative_artwork)) ||
      !(r = read("celebrationsEnabled", s.celebrations_enabled, defaults.celebrations_enabled)) ||
      !(r = read("tutorialsEnabled", s.tutorials_enabled, defaults.tutorials_enabled)) ||
      !(r = read("confirmDeletions", s.confirm_deletions, defaults.confirm_deletions)) ||
      !(r = read("practiceShuffle", s.practice_shuffle, defaults.practice_shuffle)) ||
      !(r = read("displayQuestionOnAnswer", s.display_question_on_answer,
                 defaults.display_question_on_answer)) ||
      !(r = read("desiredRetention", s.desired_retention, defaults.desired_retention)) ||
      !(r = read("dailyNewLimit", s.daily_new_limit, defaults.daily_new_limit)) ||
      !(r = read("dailyReviewLimit", s.daily_review_limit, defaults.daily_review_limit)) ||
      !(r = read("newDayStartHour", s.new_day_start_hour, defaults.new_day_start_hour)) ||
      !(r = read("guidePdfTheme", s.guide_pdf_theme, defaults.guide_pdf_theme)) ||
      !(r = read("guidePdfIncludeNotes", s.guide_pdf_include_notes,
                 defaults.guide_pdf_include_notes)) ||
      !(r = read("lectureAudioWithNewLessons", s.lecture_audio_with_new_lessons,
                 defaults.lecture_audio_with_new_lessons)) ||
      !(r = read("speechAutoSendSeconds", s.speech_auto_send_seconds,
                 defaults.speech_auto_send_seconds))) {
    return fail(std::move(r).error());
  }
  return s;
}

Result<void> validate_font(std::string_view font) {
  if (one_of(kBuiltInFonts, font)) return {};
  const auto invalid = [] {
    return fail("invalid_font", "Select a built-in font or enter a valid installed font family.");
  };
  if (font.substr(0, kCustomFontPrefix.size()) != kCustomFontPrefix) return invalid();
  const std::string_view family = font.substr(kCustomFontPrefix.size());
  if (family.empty() || family.size() > kMaxCustomFontBytes) return invalid();
  bool only_space = true;
  for (std::size_t i = 0; i < family.size(); ++i) {
    const auto c = static_cast<unsigned char>(family[i]);
    if (c < 0x20 || c == 0x7F) return invalid();
    // U+0080 to U+009F, encoded as C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < family.size()) {
      const auto next = static_cast<unsigned char>(family[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return invalid();
    }
    if (c == '/' || c == ';' || c == '<' || c == '>' || c == '\\' || c == '{' || c == '}') {
      return invalid();
    }
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') {
      only_space = false;
    }
  }
  if (only_space) return invalid();
  return {};
}

Result<void> validate_choice(std::string_view theme) {
  if (one_of(kGuideThemes, theme)) return {};
  return fail("invalid_guide_pdf_theme", "Select an available study guide PDF theme.");
}

std::string_view default_guide_pdf_theme() { return "sage"; }

Result<void> validate_desired_retention(double retention) {
  if (std::isfinite(retention) && retention >= 0.8 && retention <= 0.97) return {};
  return fail("invalid_desired_retention", "Desired retention must be between 80% and 97%.");
}

Result<AppSettingsDto> save_settings(const library::Database& database,
                                     const AppSettingsDto& settings, const NowFn& now) {
  if (auto valid = validate(settings); !valid) return fail(std::move(valid).error());
  auto saved = database.with_connection([&](Connection& connection) {
    return save_settings_in_connection(connection, settings, now);
  });
  if (!saved) return fail(std::move(saved).error());
  return settings;
}

Result<void> save_settings_in_connection(Connection& connection, const AppSettingsDto& settings,
                                         const NowFn& now) {
  auto updated_at = now();
  if (!updated_at) return fail(std::move(updated_at).error());

  // Encode everything before anything is written.
  const json::Value object = encode_json(settings);
  std::vector<std::pair<std::string, std::string>> rows;
  rows.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) {
    auto text = to_value_json(it.value());
    if (!text) return fail(std::move(text).error());
    rows.emplace_back(it.key(), std::move(*text));
  }

  auto transaction = library::sqlite::ImmediateTransaction::begin(connection);
  if (!transaction) return fail(library::sqlite::database_error(transaction.error()));
  auto upsert = connection.prepare(
      "INSERT INTO app_settings (key, value_json, updated_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET value_json = excluded.value_json, "
      "updated_at = excluded.updated_at");
  if (!upsert) return fail(library::sqlite::database_error(upsert.error()));
  for (const auto& [key, value_json] : rows) {
    upsert->reset();
    if (auto bound = upsert->bind_all(key, value_json, *updated_at); !bound) {
      return fail(library::sqlite::database_error(bound.error()));
    }
    if (auto ran = upsert->run(); !ran) return fail(library::sqlite::database_error(ran.error()));
  }
  if (auto removed = connection.execute(
          "DELETE FROM app_settings WHERE key IN "
          "('animationsEnabled', 'reduceMotion', 'deckViewDensity', 'aiReasoningEffort')");
      !removed) {
    return fail(library::sqlite::database_error(removed.error()));
  }
  if (auto committed = transaction->commit(); !committed) {
    return fail(library::sqlite::database_error(committed.error()));
  }
  return {};
}

Result<AppInfoDto> get_app_info(const library::Database& database,
                                const platform::AppPaths& paths) {
  auto version = database.with_connection([](Connection& connection) -> Result<std::int64_t> {
    return or_database_error(connection.user_version());
  });
  if (!version) return fail(std::move(version).error());
  AppInfoDto info;
  info.app_version = std::string(kAppVersion);
  info.data_directory = lossy_text(paths.root());
  info.database_path = lossy_text(paths.root() / "library.sqlite3");
  info.image_directory = lossy_text(paths.root() / "assets" / "images");
  info.diagnostic_log_path = lossy_text(paths.root() / "diagnostics" / "varnel.jsonl");
  info.database_schema_version = *version;
  return info;
}

}  // namespace varnel::app::settings
