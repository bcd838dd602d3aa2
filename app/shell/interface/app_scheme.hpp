#pragma once

// The application's own URI scheme: answers the main window's page requests from the embedded
// interface files. Every path without a file of its own yields the entry page, so that the
// single-page application decides what to show.

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/interface/content_security_policy.hpp"
#include "app/shell/interface/interface_files.hpp"

namespace varnel::shell::app_scheme {

inline constexpr std::string_view kScheme = "varnel";
inline constexpr std::string_view kOrigin = "varnel://localhost";
// The page the main window opens.
inline constexpr std::string_view kEntryUrl = "varnel://localhost/";

// True for a URL of the application's own origin.
bool is_own_origin(std::string_view url);

// The requested file path without its leading "/": the URL without query and fragment and
// without the origin (another origin counts as the empty path), one trailing "/" removed,
// percent escapes decoded (bytes that are no valid UTF-8 become U+FFFD), one leading "/"
// removed; empty means "index.html".
std::string request_path(std::string_view url);

struct Response {
  int status = 200;
  std::string key;  // the table entry that answered
  std::string content_type;
  std::optional<std::string> content_security_policy;  // pages only
  std::string allow_origin;
  std::string body;
};

Response answer(const interface_files::EmbeddedFiles& files, std::string_view url,
                const csp::NonceSource& nonces);

}  // namespace varnel::shell::app_scheme
