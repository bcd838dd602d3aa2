#pragma once

// The start-up failure dialog: one native dialog that says why start-up could not finish, one
// diagnostic event and one line on standard error; closing the dialog ends the process with
// status 78. Failures of stages whose names begin with "upgrade_" go on to the upgrade recovery
// dialogs instead.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/dialogs/dialog_port.hpp"

namespace varnel::shell::dialogs {

inline constexpr std::string_view kStagePrefix = "VARNEL_STARTUP_STAGE:";
inline constexpr std::string_view kLibraryInUsePrefix = "VARNEL_LIBRARY_IN_USE";
inline constexpr std::string_view kPrePublicPrefix = "PRE_PUBLIC_DATABASE_REQUIRES_RESET";

struct ParsedFailure {
  std::optional<std::string> stage;
  std::string message;  // the text after the stage, or the whole text
  bool operator==(const ParsedFailure&) const = default;
};

// A text without the stage prefix, or whose rest has no colon, is a plain message.
ParsedFailure parse_failure(std::string_view text);

struct FailureEnvironment {
  DialogPort* dialogs = nullptr;
  // The application data directory, when it can be resolved.
  std::function<std::optional<std::filesystem::path>()> app_data_dir;
  // Writes one line (with its line break) to standard error.
  std::function<void(const std::string& line)> write_stderr;
  // Hands an upgrade failure over to the recovery dialogs, with the stage name.
  std::function<void(const std::string& stage)> present_upgrade_recovery;
};

// The body of the pre-public dialog for a data directory ("<application data directory>" when
// it cannot be resolved).
std::string pre_public_body(const std::optional<std::filesystem::path>& data_dir);

// Returns after starting the dialog (or handing over to the recovery dialogs).
void present_startup_failure(const FailureEnvironment& environment, const std::string& text);

}  // namespace varnel::shell::dialogs
