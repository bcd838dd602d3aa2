#include "app/commands/command_description.hpp"

#include "app/commands/declarations/all.hpp"

namespace varnel::app::commands {

std::vector<CommandDescription> describe_system_commands() {
  std::vector<CommandDescription> out;
  with_command_lists([&]<const auto&... Lists>() {
    (
        [&] {
          auto described = describe(Lists);
          out.insert(out.end(), described.begin(), described.end());
        }(),
        ...);
  });
  return out;
}

}  // namespace varnel::app::commands
