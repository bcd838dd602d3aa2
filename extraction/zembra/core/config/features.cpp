#include "zembra/core/config/features.hpp"

#include <array>

namespace zembra::core::config {

OutputFormat OutputFormat::custom(std::string name) {
  OutputFormat format(Kind::Custom);
  format.custom_name_ = std::move(name);
  return format;
}

std::string_view OutputFormat::name() const {
  static constexpr std::array<std::string_view, 7> kNames = {"plain", "markdown",   "djot",   "html",
                                                             "json",  "structured", "doctags"};
  if (kind_ == Kind::Custom) return custom_name_;
  return kNames[static_cast<std::size_t>(kind_)];
}

std::string_view html_theme_display_name(HtmlTheme theme) {
  static constexpr std::array<std::string_view, 5> kNames = {"Default", "GitHub", "Dark", "Light", "Unstyled"};
  return kNames[static_cast<std::size_t>(theme)];
}

}  // namespace zembra::core::config
