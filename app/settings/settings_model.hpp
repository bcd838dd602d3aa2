#pragma once

// The learner's application settings as a value: 21 named values, each with its default. The
// record description below is the one place where their keys are written; the command argument,
// the reply and the stored rows (one per key, see settings_storage.hpp) all follow it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/foundation/json_record.hpp"

namespace varnel::app::settings {

inline constexpr std::string_view kAppVersion = "0.1.1";
inline constexpr std::string_view kDefaultGuidePdfTheme = "sage";

// The texts that validation accepts for the settings that are one of a list. The record
// description names them, so the interface's generated type admits exactly these.
inline constexpr std::array<std::string_view, 4> kThemes = {"dark", "light", "console", "synthwave"};
inline constexpr std::array<std::string_view, 4> kMotionPreferences = {"system", "full", "reduced", "none"};
inline constexpr std::array<std::string_view, 3> kMaterialPreferences = {"automatic", "rich", "simple"};
inline constexpr std::array<std::string_view, 4> kGuideThemes = {"slate", "navy", "sage", "plum"};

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
  std::string guide_pdf_theme{kDefaultGuidePdfTheme};
  bool guide_pdf_include_notes = true;
  bool lecture_audio_with_new_lessons = true;
  std::int64_t speech_auto_send_seconds = 2;

  bool operator==(const AppSettingsDto&) const = default;
};

// A JSON object with exactly these keys, in this order; types are strict. The defaulted ones may
// be left out (or null) and take their defaults.
constexpr auto json_record(json::Tag<AppSettingsDto>) {
  using R = AppSettingsDto;
  return json::record<R>(
      "AppSettingsDto", json::required("theme", &R::theme).validated_one_of(kThemes),
      json::required("uiFont", &R::ui_font),
      json::required("cardFont", &R::card_font), json::required("uiScale", &R::ui_scale),
      json::required("cardBaseSize", &R::card_base_size),
      json::required("motionPreference", &R::motion_preference).validated_one_of(kMotionPreferences),
      json::required("materialPreference", &R::material_preference).validated_one_of(kMaterialPreferences),
      json::required("decorativeArtwork", &R::decorative_artwork),
      json::required("celebrationsEnabled", &R::celebrations_enabled),
      json::required("tutorialsEnabled", &R::tutorials_enabled),
      json::required("confirmDeletions", &R::confirm_deletions),
      json::required("practiceShuffle", &R::practice_shuffle),
      json::defaulted("displayQuestionOnAnswer", &R::display_question_on_answer),
      json::required("desiredRetention", &R::desired_retention),
      json::required("dailyNewLimit", &R::daily_new_limit),
      json::required("dailyReviewLimit", &R::daily_review_limit),
      json::required("newDayStartHour", &R::new_day_start_hour),
      json::defaulted("guidePdfTheme", &R::guide_pdf_theme).validated_one_of(kGuideThemes),
      json::defaulted("guidePdfIncludeNotes", &R::guide_pdf_include_notes),
      json::defaulted("lectureAudioWithNewLessons", &R::lecture_audio_with_new_lessons),
      json::defaulted("speechAutoSendSeconds", &R::speech_auto_send_seconds));
}

// The application information reply.
struct AppInfoDto {
  std::string app_version;
  std::string data_directory;
  std::string database_path;
  std::string image_directory;
  std::string diagnostic_log_path;
  std::int64_t database_schema_version = 0;
};
constexpr auto json_record(json::Tag<AppInfoDto>) {
  using R = AppInfoDto;
  return json::record<R>("AppInfoDto", json::required("appVersion", &R::app_version),
                         json::required("dataDirectory", &R::data_directory),
                         json::required("databasePath", &R::database_path),
                         json::required("imageDirectory", &R::image_directory),
                         json::required("diagnosticLogPath", &R::diagnostic_log_path),
                         json::required("databaseSchemaVersion", &R::database_schema_version));
}

}  // namespace varnel::app::settings
