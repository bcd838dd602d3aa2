#pragma once

// Deletion with undo: decks, cards and notes.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include <string>

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kDeletionCommands = declare(Owner::kDeletion,
    command("delete_card").takes(arg<std::string>("noteId")),
    command("delete_cards").takes(arg<JsonObject>("input")),
    command("delete_deck").takes(arg<std::string>("deckId")),
    command("undo_deletion").takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
