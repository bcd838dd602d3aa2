#pragma once

// The rules a settings object must meet before it is saved. Reading never validates: a stored
// value is returned as it is.

#include <string_view>

#include "app/foundation/error.hpp"
#include "app/settings/settings_model.hpp"

namespace varnel::app::settings {

// Every rule, in a fixed order; the first failure is returned: theme, the two fonts, motion,
// material, interface scale, card size, daily limits, guide theme, speech pause, new-day hour,
// desired retention.
Result<void> validate_settings(const AppSettingsDto& settings);

// One of the fifteen built-in fonts, or "custom:" and an installed family name; else
// "invalid_font".
Result<void> validate_font(std::string_view font);
// A study guide theme; else "invalid_guide_pdf_theme".
Result<void> validate_choice(std::string_view theme);
std::string_view default_guide_pdf_theme();

// The desired-retention check of the scheduler: finite and from 0.8 to 0.97.
Result<void> validate_desired_retention(double retention);

}  // namespace varnel::app::settings
