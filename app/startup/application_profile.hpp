#pragma once

// The desktop application profile: production or development, from the application identifier.
// Start-up refuses a build whose identifier, profile and application data directory disagree,
// before it touches the learner's library.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"

namespace varnel::app::application_profile {

enum class Profile { kProduction, kDevelopment };

// "production" or "development".
std::string_view name(Profile profile);
// The main window's title: "varnel" or "varnel Dev".
std::string_view window_title(Profile profile);

// Checks the identifier (the production identifier or the development one, which is the
// production identifier + ".dev") against the build kind and the data directory, whose last
// component must equal the identifier. The error is a complete sentence for the learner.
Expected<Profile, std::string> validate_desktop_runtime(std::string_view identifier,
                                                        const std::filesystem::path& data_dir,
                                                        bool debug_build);

}  // namespace varnel::app::application_profile
