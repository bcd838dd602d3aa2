#pragma once

// Narration and speech voices.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kNarrationCommands = declare(Owner::kNarration,
    command("try_speech_voice").asynchronous().takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
