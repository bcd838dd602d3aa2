#pragma once

// The import of generated-flashcard files.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kGeneratedFlashcardsCommands = declare(Owner::kGeneratedFlashcards,
    command("import_generated_flashcards").takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
