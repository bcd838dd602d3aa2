#pragma once

// Deck package export and import.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kDeckPackagesCommands = declare(Owner::kDeckPackages,
    command("import_deck").asynchronous().takes(arg<JsonObject>("input")),
    command("prepare_deck_export").takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
