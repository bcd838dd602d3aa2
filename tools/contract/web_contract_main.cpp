// Writes the interface's generated command module (contract.ts and commands.ts) into the folder
// given as the only argument. A file whose content has not changed is left untouched, so that
// the interface is not rebuilt for nothing.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/commands/command_description.hpp"
#include "tools/contract/web_commands.hpp"

namespace {

bool write_if_changed(const std::filesystem::path& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream current;
      current << in.rdbuf();
      if (current.str() == content) return true;
    }
  }
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <output folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const auto commands = varnel::app::commands::describe_system_commands();
  const auto generated = varnel::contract::web_files(commands);
  if (!generated.problems.empty()) {
    for (const auto& problem : generated.problems)
      std::cerr << "command contract: " << problem << "\n";
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !write_if_changed(folder / "contract.ts", generated.files.contract_ts) ||
      !write_if_changed(folder / "commands.ts", generated.files.commands_ts)) {
    std::cerr << "command contract: cannot write into " << folder << "\n";
    return 1;
  }
  return 0;
}
