#pragma once

// The fixed table of the commands the interface can call, derived from the owners' declaration
// lists (app/commands/declarations/). A name outside it is answered "unknown_native_command"; so
// is a name in it whose adapter is not registered yet.

#include <span>
#include <string_view>

#include "app/commands/command_spec.hpp"

namespace varnel::app::commands {

// The whole table, sorted by name.
std::span<const CommandSpec> command_table();

// The entry of that exact name (byte for byte), or nullptr.
const CommandSpec* find_command(std::string_view name);

}  // namespace varnel::app::commands
