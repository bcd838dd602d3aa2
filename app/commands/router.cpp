#include "app/commands/router.hpp"

#include <stdexcept>
#include <string>

namespace varnel::app::commands {

Router::Router(std::vector<CommandSpec> extra)
    : system_adapters_(command_table().size()),
      extra_(std::move(extra)),
      extra_adapters_(extra_.size()) {
  for (const auto& spec : extra_) {
    if (find_command(spec.name) != nullptr) {
      throw std::logic_error("an extra command repeats a system command: " + std::string(spec.name));
    }
  }
}

const CommandSpec* Router::find(std::string_view name) const {
  if (const CommandSpec* spec = find_command(name)) return spec;
  for (const auto& spec : extra_) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

void Router::add(std::string_view name, bool asynchronous, Adapter adapter) {
  Adapter* slot = nullptr;
  const CommandSpec* spec = find_command(name);
  if (spec != nullptr) {
    slot = &system_adapters_[static_cast<std::size_t>(spec - command_table().data())];
  } else {
    for (std::size_t i = 0; i < extra_.size(); ++i) {
      if (extra_[i].name == name) {
        spec = &extra_[i];
        slot = &extra_adapters_[i];
      }
    }
  }
  if (spec == nullptr) throw std::logic_error("not a command of the table: " + std::string(name));
  if (spec->asynchronous != asynchronous) {
    throw std::logic_error("adapter kind disagrees with the command table: " + std::string(name));
  }
  if (*slot) throw std::logic_error("a second adapter for: " + std::string(name));
  *slot = std::move(adapter);
}

const Adapter* Router::adapter_for(std::string_view name) const {
  if (const CommandSpec* spec = find_command(name)) {
    const Adapter& adapter =
        system_adapters_[static_cast<std::size_t>(spec - command_table().data())];
    return adapter ? &adapter : nullptr;
  }
  for (std::size_t i = 0; i < extra_.size(); ++i) {
    if (extra_[i].name == name) return extra_adapters_[i] ? &extra_adapters_[i] : nullptr;
  }
  return nullptr;
}

bool Router::is_registered(std::string_view name) const { return adapter_for(name) != nullptr; }

bool Router::route_command(Invocation& invocation) const {
  const Adapter* adapter = adapter_for(invocation.name);
  if (adapter == nullptr) return false;
  (*adapter)(std::move(invocation));
  return true;
}

}  // namespace varnel::app::commands
