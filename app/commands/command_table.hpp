#pragma once

// The fixed table of the commands the interface can call. A name outside it is answered
// "unknown_native_command"; so is a name in it whose adapter is not registered yet.

#include <span>
#include <string_view>

namespace varnel::app::commands {

inline constexpr std::size_t kMinCommandNameBytes = 8;
inline constexpr std::size_t kMaxCommandNameBytes = 40;

struct CommandSpec {
  std::string_view name;
  int owner;          // the subsystem that owns the command's adapter
  bool asynchronous;  // the adapter answers from a task on the asynchronous runtime
  bool control;       // runs on the control executor
};

// The whole table, sorted by name.
std::span<const CommandSpec> command_table();

// The entry of that exact name (byte for byte), or nullptr.
const CommandSpec* find_command(std::string_view name);

}  // namespace varnel::app::commands
