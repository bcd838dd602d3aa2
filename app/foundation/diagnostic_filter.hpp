#pragma once

// The diagnostic filter: which events reach the log, by level and dotted target. The text
// form is a default level plus rules for target subtrees, e.g. "warn,ai.gateway=debug". One
// filter is active per process; it starts from VARNEL_LOG and may be replaced at run time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/expected.hpp"
#include "app/foundation/logging.hpp"

namespace varnel::logging {

inline constexpr std::size_t kMaxTargetBytes = 128;

// "off", "error", "warn"/"warning", "info", "debug", "trace"; blanks and letter case ignored.
std::optional<LogLevel> parse_level(std::string_view text);

// The level's name as written in the log ("off" ... "trace").
std::string_view level_name(LogLevel level);

// Trims, lower-cases, turns "::" into "." and puts "varnel." in front unless the text is
// "varnel" or already begins with "varnel.". Fails with "Invalid diagnostic target." when the
// result is empty, longer than 128 bytes or holds anything but a-z, 0-9, "-", "." and "_".
Expected<std::string, std::string> normalize_target(std::string_view text);

struct FilterRule {
  std::string target;  // normalised
  LogLevel level;
};

struct FilterConfig {
  std::string text;               // as given, without white space at both ends
  std::vector<FilterRule> rules;  // longest target first; equal lengths in written order
  LogLevel default_level = LogLevel::Info;

  // Text "info", no rules, default Info.
  static FilterConfig default_filter();
  // Parses the filter language; the error is the text shown to the user.
  static Expected<FilterConfig, std::string> parse(std::string_view text);

  // Whether an event at level for the normalised target passes. The first (most specific)
  // matching rule decides, else the default level.
  bool allows(LogLevel level, std::string_view normalized_target) const;
};

// Replaces the active filter for the rest of the process (until the next call). On success
// answers the configuration snapshot that now reports the new filter; a text that does not
// parse leaves the active filter unchanged and answers the parse message.
Expected<DiagnosticConfigSnapshot, std::string> set_filter(std::string_view text);

// The text of the active filter; "info" before any filter is installed.
std::string current_filter();

}  // namespace varnel::logging
