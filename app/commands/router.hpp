#pragma once

// The command router: from a command name to that command's adapter. Names are matched byte for
// byte against the command table; a name outside the table, or one whose owner has not registered
// its adapter, is not handled and the executor answers "unknown_native_command".
//
// Adapters are registered while the application is built, before the router is shared; after
// that the router is only read.

#include <functional>
#include <string_view>
#include <vector>

#include "app/commands/command_table.hpp"
#include "app/commands/invocation.hpp"

namespace varnel::app::commands {

// Takes the invocation and answers it exactly once: a synchronous adapter before it returns, an
// asynchronous one from the task it starts.
using Adapter = std::function<void(Invocation&& invocation)>;

class Router {
 public:
  // extra: commands beyond the system table, for tests and benchmarks.
  explicit Router(std::vector<CommandSpec> extra = {});

  // Registers the adapter of a command of the table. A name outside the table, a second adapter
  // for one name, or an adapter kind that disagrees with the table is a programming error and
  // throws std::logic_error while the application is being built.
  void add(std::string_view name, bool asynchronous, Adapter adapter);

  // Runs the adapter of the invocation's command and returns true; false (the invocation left
  // untouched) when the name is not handled.
  bool route_command(Invocation& invocation) const;

  // The table entry of that name (system or extra), or nullptr.
  const CommandSpec* find(std::string_view name) const;
  bool is_registered(std::string_view name) const;

 private:
  const Adapter* adapter_for(std::string_view name) const;

  std::vector<Adapter> system_adapters_;  // by position in command_table()
  std::vector<CommandSpec> extra_;
  std::vector<Adapter> extra_adapters_;
};

}  // namespace varnel::app::commands
