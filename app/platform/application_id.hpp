#pragma once

// The application identifier compiled into the program. It names the application data directory
// and the secret-store service; a development build runs under the same identifier + ".dev".

#include <string_view>

namespace varnel::platform {

inline constexpr std::string_view kApplicationId = "app.varnel.Varnel";
inline constexpr std::string_view kDevelopmentApplicationId = "app.varnel.Varnel.dev";

}  // namespace varnel::platform
