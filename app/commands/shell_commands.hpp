#pragma once

// The commands the shell itself owns: the library session status, platform capabilities and
// back-button interception, application information and settings, the interface checkpoint,
// the home summary, the diagnostic controls and web-view diagnostics, a document's generation progress, and the
// two device-pairing commands that the desktop platform refuses.

#include "app/commands/router.hpp"

namespace varnel::app::commands {

void register_shell_commands(Router& router);

}  // namespace varnel::app::commands
