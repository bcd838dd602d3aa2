#pragma once

// Registers the adapters of the study-content commands (decks, deck folders, ...).

#include "app/commands/router.hpp"

namespace varnel::app::commands {

void register_study_content_commands(Router& router);

}  // namespace varnel::app::commands
