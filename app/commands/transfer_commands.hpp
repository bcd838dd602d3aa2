#pragma once

#include "app/commands/router.hpp"

namespace varnel::app::commands {

// The transfer area's commands: browser image uploads, releasing staged imports and prepared
// exports, and the incoming-share commands of the desktop build.
void register_transfer_commands(Router& router);

}  // namespace varnel::app::commands
