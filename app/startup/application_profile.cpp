#include "app/startup/application_profile.hpp"

#include <cstdio>

#include "app/platform/application_id.hpp"
#include "app/foundation/utf8.hpp"

namespace varnel::app::application_profile {
namespace {

// A text in double quotes with quotes, backslashes and control characters escaped, as the
// messages show names.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string_view name(Profile profile) {
  return profile == Profile::kDevelopment ? "development" : "production";
}

std::string_view window_title(Profile profile) {
  return profile == Profile::kDevelopment ? "varnel Dev" : "varnel";
}

Expected<Profile, std::string> validate_desktop_runtime(std::string_view identifier,
                                                        const std::filesystem::path& data_dir,
                                                        bool debug_build) {
  const std::string_view production = platform::kApplicationId;
  const std::string_view development = platform::kDevelopmentApplicationId;
  if (identifier != production && identifier != development) {
    return unexpected("Unsupported desktop application identifier " + debug_quoted(identifier) +
                      ". Expected " + debug_quoted(production) + " or " + debug_quoted(development) + ".");
  }
  const Profile profile = identifier == development ? Profile::kDevelopment : Profile::kProduction;
  if (!debug_build && profile == Profile::kDevelopment) {
    return unexpected(
        "A desktop release build resolved the development Varnel identifier. Startup was "
        "refused because release builds must use " +
        std::string(production) + ".");
  }
  if (debug_build && profile == Profile::kProduction) {
    return unexpected(
        "A desktop debug/development build resolved the production Varnel identifier. Startup "
        "was refused before opening the learner library. Use the maintained development wrapper "
        "so the build uses " +
        std::string(development) + ".");
  }
  // A trailing separator does not hide the last component.
  const std::filesystem::path dir = data_dir.has_filename() ? data_dir : data_dir.parent_path();
  const std::string last = dir.filename().native();
  if (last.empty() || !varnel::is_valid_utf8(last)) {
    return unexpected("Could not verify the Varnel application-data directory for the " +
                      std::string(name(profile)) + " profile.");
  }
  if (last != identifier) {
    return unexpected("The " + std::string(name(profile)) +
                      " Varnel profile resolved application data under " + debug_quoted(last) +
                      " instead of " + debug_quoted(identifier) +
                      ". Startup was refused before opening the learner library.");
  }
  return profile;
}

}  // namespace varnel::app::application_profile
