#pragma once

// The interface's command module, generated from the command declarations:
//
//   contract.ts  the record types that cross the bridge and the commands the interface calls
//                without a library generation;
//   commands.ts  one function per command: its declared arguments as parameters (in declaration
//                order, optional ones may be left out), its declared result as the promise's type.
//
// A command whose arguments are not described yet takes one argument object; a result that is
// not described is `unknown`.

#include <span>
#include <string>
#include <vector>

#include "app/commands/command_description.hpp"

namespace varnel::contract {

struct WebFiles {
  std::string contract_ts;
  std::string commands_ts;
};

// The two files, or the problems that keep them from being written.
struct WebFilesResult {
  WebFiles files;
  std::vector<std::string> problems;
};

WebFilesResult web_files(std::span<const app::commands::CommandDescription> commands);

}  // namespace varnel::contract
