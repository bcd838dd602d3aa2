#include "app/settings/settings_validation.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace varnel::app::settings {
namespace {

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

Result<void> check(bool ok, const char* code, std::string message) {
  if (ok) return {};
  return fail(code, std::move(message));
}

}  // namespace

Result<void> validate_settings(const AppSettingsDto& s) {
  const auto daily_ok = [](std::int64_t limit) { return limit >= 0 && limit <= kMaxDailyLimit; };
  // The rules in their order; each runs only when those before it passed.
  const std::function<Result<void>()> rules[] = {
      [&] {
        return check(one_of(kThemes, s.theme), "invalid_theme", "Select one of the available application themes.");
      },
      [&] { return validate_font(s.ui_font); },
      [&] { return validate_font(s.card_font); },
      [&] {
        return check(one_of(kMotionPreferences, s.motion_preference), "invalid_motion_preference",
                     "Select an available motion preference.");
      },
      [&] {
        return check(one_of(kMaterialPreferences, s.material_preference), "invalid_material_preference",
                     "Select an available material preference.");
      },
      [&] {
        return check(s.ui_scale >= 80 && s.ui_scale <= 140, "invalid_ui_scale",
                     "Interface scale must be between 80% and 140%.");
      },
      [&] {
        return check(s.card_base_size >= 12 && s.card_base_size <= 32, "invalid_card_size",
                     "Default card text size must be between 12 and 32 pixels.");
      },
      [&] {
        return check(daily_ok(s.daily_new_limit) && daily_ok(s.daily_review_limit), "invalid_daily_limit",
                     "Daily card limits must be between 0 and " + std::to_string(kMaxDailyLimit) + ".");
      },
      [&] { return validate_choice(s.guide_pdf_theme); },
      [&] {
        return check(s.speech_auto_send_seconds >= 0 && s.speech_auto_send_seconds <= kMaxSpeechAutoSendSeconds,
                     "invalid_speech_auto_send",
                     "The pause before a spoken question is sent must be between 0 and " +
                         std::to_string(kMaxSpeechAutoSendSeconds) + " seconds.");
      },
      [&] {
        return check(s.new_day_start_hour >= 0 && s.new_day_start_hour <= 23, "invalid_new_day_start_hour",
                     "The new day must start on a whole hour from 12 a.m. through 11 p.m.");
      },
      [&] { return validate_desired_retention(s.desired_retention); },
  };
  for (const auto& rule : rules) {
    if (auto r = rule(); !r) return r;
  }
  return {};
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

std::string_view default_guide_pdf_theme() { return kDefaultGuidePdfTheme; }

Result<void> validate_desired_retention(double retention) {
  if (std::isfinite(retention) && retention >= 0.8 && retention <= 0.97) return {};
  return fail("invalid_desired_retention", "Desired retention must be between 80% and 97%.");
}

}  // namespace varnel::app::settings
