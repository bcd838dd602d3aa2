#include "app/commands/command_table.hpp"

#include <algorithm>

#include "app/commands/declarations/all.hpp"

namespace varnel::app::commands {
namespace {

constexpr auto kCommands =
    with_command_lists([]<const auto&... Lists>() { return sorted_specs<Lists...>(); });

constexpr bool sorted_unique_and_valid() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (!valid_command_name(kCommands[i].name)) return false;
    if (i > 0 && !(kCommands[i - 1].name < kCommands[i].name)) return false;
  }
  return true;
}
static_assert(sorted_unique_and_valid(),
              "command names are declared once, in lower case letters, digits and underscores");

// The shortest and longest names: anything outside is refused before the search.
constexpr auto kNameBounds = [] {
  std::size_t shortest = kCommands.empty() ? 0 : kCommands.front().name.size();
  std::size_t longest = 0;
  for (const auto& spec : kCommands) {
    shortest = std::min(shortest, spec.name.size());
    longest = std::max(longest, spec.name.size());
  }
  return std::pair{shortest, longest};
}();

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
  if (name.size() < kNameBounds.first || name.size() > kNameBounds.second) return nullptr;
  auto it = std::lower_bound(kCommands.begin(), kCommands.end(), name,
                             [](const CommandSpec& spec, std::string_view key) {
                               return spec.name < key;
                             });
  if (it == kCommands.end() || it->name != name) return nullptr;
  return &*it;
}

}  // namespace varnel::app::commands
