#pragma once

// How a command is declared. Each command of the system is declared once, in the list of its
// owning subsystem (app/commands/declarations/<owner>.hpp):
//
//   inline constexpr auto kShellCommands = declare(Owner::kShell,
//       command("get_library_session").control().without_library()
//           .returns<library_session::SessionStatus>(),
//       command("save_settings")
//           .takes(arg<settings::AppSettingsDto>("input"))
//           .returns<settings::AppSettingsDto>(),
//       ...);
//
// A declaration names the command and states its executor lane (ordinary unless `.control()`),
// whether it answers from an asynchronous task (`.asynchronous()`), how the session gate admits
// it (a lease unless `.own_generation()` or `.without_library()`), its arguments (`.takes(...)`:
// the keys of the argument object with their record types, in the order the operation receives
// them) and its result type (`.returns<T>()`; json::Value until it is described, void for
// none). A command whose arguments are not described yet leaves out `.takes`.
//
// Everything else is derived from the lists: the command table (command_table.hpp), the control
// executor's commands, the commands the gate admits without a lease, the adapters' argument
// decoding and result check (adapter.hpp), and the interface's command functions and types,
// which tools/contract generates at build time.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/commands/command_spec.hpp"
#include "app/foundation/json.hpp"

namespace varnel::app::commands {

// An argument read from the argument object under `key` with the record codec
// (app/foundation/json_record.hpp); T = std::optional<U> makes it optional (absent and null give
// nullopt).
template <class T>
struct ArgSpec {
  using Type = T;
  std::string_view key;
};
template <class T>
constexpr ArgSpec<T> arg(std::string_view key) {
  return {key};
}

// An argument of a leased asynchronous command: kept as raw JSON until the task holds its lease,
// then decoded; a value that does not decode answers the serialization error.
template <class T>
struct LeasedArgSpec {
  using Type = T;
  std::string_view key;
};
template <class T>
constexpr LeasedArgSpec<T> leased_arg(std::string_view key) {
  return {key};
}

// An argument object whose record is not described yet: any JSON object.
struct JsonObject {
  json::Value value = json::Value::object();
};

namespace detail {
template <class T>
struct IsArgument : std::false_type {};
template <class T>
struct IsArgument<ArgSpec<T>> : std::true_type {};
template <class T>
struct IsArgument<LeasedArgSpec<T>> : std::true_type {};
}  // namespace detail

template <class R, class... A>
struct Declaration {
  using Result = R;
  using Arguments = std::tuple<A...>;

  CommandSpec spec;
  bool arguments_described = false;
  Arguments arguments;

  constexpr Declaration control() const {
    return with([](CommandSpec& spec) { spec.lane = Lane::kControl; });
  }
  constexpr Declaration asynchronous() const {
    return with([](CommandSpec& spec) { spec.asynchronous = true; });
  }
  constexpr Declaration own_generation() const {
    return with([](CommandSpec& spec) { spec.admission = Admission::kOwnGeneration; });
  }
  constexpr Declaration without_library() const {
    return with([](CommandSpec& spec) { spec.admission = Admission::kWithoutLibrary; });
  }
  template <class... B>
  constexpr Declaration<R, B...> takes(B... args) const {
    static_assert((detail::IsArgument<B>::value && ...), "arguments are arg<T> or leased_arg<T>");
    return {spec, true, std::tuple<B...>(args...)};
  }
  template <class T>
  constexpr Declaration<T, A...> returns() const {
    return {spec, arguments_described, arguments};
  }

 private:
  template <class F>
  constexpr Declaration with(F change) const {
    Declaration out = *this;
    change(out.spec);
    return out;
  }
};

// A command with its name only: ordinary lane, synchronous, under a lease, arguments not
// described, result not described.
constexpr Declaration<json::Value> command(std::string_view name) {
  return {CommandSpec{name}, false, {}};
}

namespace detail {
// One declaration of a list at its position. The list holds its declarations as bases of one
// flat struct rather than in a std::tuple, whose nested instantiations cost compile time for
// lists of this length.
template <std::size_t I, class D>
struct Slot {
  D declaration;
};
template <std::size_t I, class D>
constexpr const D& slot(const Slot<I, D>& s) {
  return s.declaration;
}
template <class Indices, class... D>
struct Slots;
template <std::size_t... I, class... D>
struct Slots<std::index_sequence<I...>, D...> : Slot<I, D>... {};
}  // namespace detail

// The declarations of one owner.
template <class... D>
struct CommandList {
  static constexpr std::size_t kSize = sizeof...(D);

  Owner owner;
  detail::Slots<std::index_sequence_for<D...>, D...> slots;

  template <std::size_t I>
  constexpr const auto& get() const {
    return detail::slot<I>(slots);
  }

  // The position of the declaration of that name, or kSize.
  constexpr std::size_t index_of(std::string_view name) const {
    std::size_t found = kSize;
    std::size_t i = 0;
    for_each([&](const auto& d) {
      if (d.spec.name == name && found == kSize) found = i;
      ++i;
    });
    return found;
  }

  constexpr std::array<CommandSpec, kSize> specs() const {
    std::array<CommandSpec, kSize> out{};
    std::size_t i = 0;
    for_each([&](const auto& d) { out[i++] = d.spec; });
    return out;
  }

  template <class F>
  constexpr void for_each(F&& f) const {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (f(get<I>()), ...);
    }(std::index_sequence_for<D...>{});
  }
};

template <class... D>
constexpr CommandList<D...> declare(Owner owner, D... commands) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto owned = [owner](auto d) {
      d.spec.owner = owner;
      return d;
    };
    return CommandList<D...>{owner, {{detail::Slot<I, D>{owned(commands)}}...}};
  }(std::index_sequence_for<D...>{});
}

// The run-time entries of a list, for a router's commands beyond the system table.
template <class... D>
std::vector<CommandSpec> specs_of(const CommandList<D...>& list) {
  auto specs = list.specs();
  return {specs.begin(), specs.end()};
}

// A command name as a template argument.
template <std::size_t N>
struct FixedName {
  char text[N]{};
  constexpr FixedName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// The position of the declaration of Name in List; not compiled when there is none.
template <const auto& List, FixedName Name>
constexpr std::size_t declared_index() {
  constexpr std::size_t index = List.index_of(Name.view());
  static_assert(index < std::remove_cvref_t<decltype(List)>::kSize,
                "the command is not declared in this list");
  return index;
}

// A name the table accepts: lower-case letters, digits and underscores.
constexpr bool valid_command_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The entries of every list, sorted by name.
template <const auto&... Lists>
constexpr auto sorted_specs() {
  std::array<CommandSpec, (std::remove_cvref_t<decltype(Lists)>::kSize + ...)> out{};
  std::size_t i = 0;
  (
      [&] {
        for (const CommandSpec& spec : Lists.specs()) out[i++] = spec;
      }(),
      ...);
  std::sort(out.begin(), out.end(),
            [](const CommandSpec& a, const CommandSpec& b) { return a.name < b.name; });
  return out;
}

}  // namespace varnel::app::commands
