#pragma once

// The declarations as a program reads them: each command's run-time entry with the JSON
// descriptions (json::type_of) of its arguments and result. The generator of the interface's
// command functions and the wire-contract printer read this; so do tests that count commands.

#include <string_view>
#include <type_traits>
#include <vector>

#include "app/commands/declaration.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::app::commands {

struct ArgumentDescription {
  std::string_view key;
  // The argument's type; for an object whose record is not described yet (JsonObject), the
  // description of any JSON value.
  const json::TypeInfo* type = nullptr;
  bool undescribed_object = false;  // a JsonObject, or an optional one
  bool optional = false;            // absent and null are accepted
};

struct CommandDescription {
  CommandSpec spec;
  bool arguments_described = false;
  std::vector<ArgumentDescription> arguments;  // in declaration order
  const json::TypeInfo* result = nullptr;      // nullptr: the command answers null
};

namespace detail {

template <class T>
struct ArgumentType;
template <class T>
struct ArgumentType<ArgSpec<T>> {
  using Type = T;
};
template <class T>
struct ArgumentType<LeasedArgSpec<T>> {
  using Type = T;
};

template <class T>
struct IsOptionalArgument : std::false_type {
  using Inner = T;
};
template <class T>
struct IsOptionalArgument<std::optional<T>> : std::true_type {
  using Inner = T;
};

template <class S>
ArgumentDescription describe_argument(const S& spec) {
  using T = typename ArgumentType<S>::Type;
  using Inner = typename IsOptionalArgument<T>::Inner;
  ArgumentDescription out;
  out.key = spec.key;
  out.optional = IsOptionalArgument<T>::value;
  if constexpr (std::is_same_v<Inner, JsonObject>) {
    out.type = &json::type_of<json::Value>();
    out.undescribed_object = true;
  } else {
    out.type = &json::type_of<T>();
  }
  return out;
}

}  // namespace detail

template <class R, class... A>
CommandDescription describe(const Declaration<R, A...>& declaration) {
  CommandDescription out;
  out.spec = declaration.spec;
  out.arguments_described = declaration.arguments_described;
  std::apply(
      [&](const auto&... args) { (out.arguments.push_back(detail::describe_argument(args)), ...); },
      declaration.arguments);
  if constexpr (!std::is_void_v<R>) out.result = &json::type_of<R>();
  return out;
}

template <class... D>
std::vector<CommandDescription> describe(const CommandList<D...>& list) {
  std::vector<CommandDescription> out;
  out.reserve(list.kSize);
  list.for_each([&](const auto& declaration) { out.push_back(describe(declaration)); });
  return out;
}

// Every command of the system, owner by owner, each owner's commands in declaration order.
std::vector<CommandDescription> describe_system_commands();

}  // namespace varnel::app::commands
