#pragma once

// Registers the adapters of the study-content commands (decks, deck folders, card notes, their
// previews, duplicates and tags, editor drafts, ...).

#include "app/commands/router.hpp"

namespace varnel::app::commands {

void register_study_content_commands(Router& router);

}  // namespace varnel::app::commands
