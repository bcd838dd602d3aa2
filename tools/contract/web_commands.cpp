#include "tools/contract/web_commands.hpp"

#include <set>

#include "tools/contract/typescript.hpp"

namespace varnel::contract {
namespace {

using app::commands::Admission;
using app::commands::CommandDescription;
using app::commands::Owner;

constexpr std::string_view kHeader =
    "// Generated from the command declarations (app/commands/declarations/) by tools/contract.\n"
    "// Do not edit: change the declaration and build.\n\n";

// The parameter list and the argument object of one command's function.
struct Parameters {
  std::string list;
  std::string object;
  bool drops_undefined = false;
};

Parameters parameters(const CommandDescription& command, const TypeScriptTypes& types,
                      std::vector<std::string>& problems) {
  Parameters out;
  if (!command.arguments_described) {
    out.list = "args: JsonObject = {}";
    out.object = "args";
    return out;
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < command.arguments.size(); ++i) {
    const auto& argument = command.arguments[i];
    if (!is_identifier(argument.key)) {
      problems.push_back("command " + std::string(command.spec.name) + ": the argument key `" +
                         std::string(argument.key) + "` is not an identifier");
      continue;
    }
    std::string type;
    if (argument.undescribed_object) {
      type = argument.optional ? "JsonObject | null" : "JsonObject";
    } else {
      type = types.expression(*argument.type, Form::kArgument, "T.");
    }
    // An optional argument may be left out when every later one may be too.
    bool trailing = argument.optional;
    for (std::size_t j = i + 1; j < command.arguments.size(); ++j) {
      trailing = trailing && command.arguments[j].optional;
    }
    if (!out.list.empty()) out.list += ", ";
    if (trailing) {
      out.list += std::string(argument.key) + "?: " + type;
    } else {
      out.list +=
          std::string(argument.key) + ": " + type + (argument.optional ? " | undefined" : "");
    }
    out.drops_undefined = out.drops_undefined || argument.optional;
    names.emplace_back(argument.key);
  }
  if (!names.empty()) {
    std::string fields;
    for (const auto& name : names) fields += (fields.empty() ? "" : ", ") + name;
    out.object = out.drops_undefined ? "defined({ " + fields + " })" : "{ " + fields + " }";
  }
  return out;
}

}  // namespace

WebFilesResult web_files(std::span<const CommandDescription> commands) {
  WebFilesResult out;
  TypeScriptTypes types;
  std::set<std::string> names;
  for (const auto& command : commands) {
    for (const auto& argument : command.arguments) {
      if (!argument.undescribed_object) types.use(*argument.type, Form::kArgument);
    }
    if (command.result != nullptr) types.use(*command.result, Form::kAnswer);
    if (!names.insert(camel_case(command.spec.name)).second) {
      out.problems.push_back("two commands have the function name " +
                             camel_case(command.spec.name));
    }
  }
  auto type_problems = types.problems();
  out.problems.insert(out.problems.end(), type_problems.begin(), type_problems.end());

  std::string without_library;
  for (const auto& command : commands) {
    if (command.spec.admission != Admission::kWithoutLibrary) continue;
    without_library += "  " + quoted(command.spec.name) + ",\n";
  }

  std::string& contract = out.files.contract_ts;
  contract += kHeader;
  contract += types.declarations();
  contract +=
      "// The commands the session gate admits without a library: they are sent without a library\n"
      "// generation.\n";
  contract += "export const COMMANDS_WITHOUT_LIBRARY: ReadonlySet<string> = new Set([\n" +
              without_library + "]);\n";

  std::string functions;
  bool drops_undefined = false;
  Owner section = Owner::kNone;
  for (const auto& command : commands) {
    if (command.spec.owner != section || functions.empty()) {
      section = command.spec.owner;
      std::string title(app::commands::owner_name(section));
      if (!title.empty()) title[0] = static_cast<char>(title[0] - 'a' + 'A');
      functions += (functions.empty() ? "// " : "\n// ") + title + "\n";
    }
    Parameters params = parameters(command, types, out.problems);
    drops_undefined = drops_undefined || params.drops_undefined;
    const std::string result =
        command.result == nullptr ? "null" : types.expression(*command.result, Form::kAnswer, "T.");
    functions += "export const " + camel_case(command.spec.name) + " = (" + params.list +
                 "): Promise<" + result + "> =>\n  invokeLibraryCommand<" + result + ">(" +
                 quoted(command.spec.name) + (params.object.empty() ? "" : ", " + params.object) +
                 ");\n";
  }

  std::string& module = out.files.commands_ts;
  module += kHeader;
  module += "import { invokeLibraryCommand } from '@web/bridge/library';\n";
  module += "import type { JsonObject } from '@web/bridge/shell';\n";
  if (functions.find("T.") != std::string::npos) {
    module += "import type * as T from './contract';\n";
  }
  module += "\n";
  if (drops_undefined) {
    module +=
        "// Arguments left out are not sent.\n"
        "function defined(args: Record<string, unknown>): JsonObject {\n"
        "  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== "
        "undefined));\n"
        "}\n\n";
  }
  module += functions;
  return out;
}

}  // namespace varnel::contract
