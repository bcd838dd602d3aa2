#pragma once

// The permission list: which commands of the shell's plug-ins the page may call, from which
// window, and the opener's scope. The program's own commands (plain names) are open to pages of
// the application's own origin and go on to the library session gate; from any other origin
// they are refused, as is every plug-in command without a grant.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnel::shell::permissions {

inline constexpr std::string_view kMainWindow = "main";

// The commands of the shell's plug-ins granted to the main window, sorted.
std::span<const std::string_view> permitted_plugin_commands();

struct Caller {
  bool local_origin = false;  // the page comes from the application's own origin
  std::string_view window_label;
};

// Nothing when the call may go on; otherwise the rejection text
// "Command <identifier> not allowed by ACL".
std::optional<std::string> check(std::string_view command, const Caller& caller);

// The opener may open "mailto:", "tel:", "http://" and "https://" addresses only.
bool opener_allows(std::string_view url);

}  // namespace varnel::shell::permissions
