#pragma once

// The adapter pattern, written once. A command's adapter fetches the published states it
// names, decodes the arguments its declaration lists (app/commands/declaration.hpp), calls one
// operation and answers its result or its CommandError. Registering a command is a few
// declarative lines in its owner's command file:
//
//   add<kShellCommands, "save_settings">(
//       router,
//       [](Database& db, settings::AppSettingsDto input) {
//         return settings::save_settings(db, input);
//       },
//       state<Database>("database"));
//
// The operation receives the states named here, in their order, then the declared arguments,
// in declaration order; it returns the declared result (T, Result<T>, or nothing for void),
// which the compiler checks. Whether the adapter is asynchronous and how its task meets the
// library session gate come from the declaration as well.
//
// States are fetched first, then arguments are decoded in declaration order. Failures before
// the operation runs (a missing state, an argument that does not decode) and a result that
// cannot be encoded are answered as a plain text; a failure of the operation is answered as its
// CommandError object.
//
// An asynchronous adapter moves the invocation into a task on the application's runtime and
// returns at once. The task does the same steps and, unless the command is admitted without a
// library, reads `libraryGeneration`; a command admitted under a lease enters the library
// session gate with it, and the lease it takes is held until the operation has returned, and
// released before the answer is sent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/commands/app_context.hpp"
#include "app/commands/declaration.hpp"
#include "app/commands/invocation.hpp"
#include "app/commands/router.hpp"
#include "app/commands/session_gate.hpp"
#include "app/commands/task_runtime.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::app::commands {

// A published state the command needs; `name` is its declaration name, which the missing-state
// text names. The operation receives T&.
template <class T>
struct StateSpec {
  std::string_view name;
};
template <class T>
constexpr StateSpec<T> state(std::string_view name) {
  return {name};
}

// The application handle; the operation receives AppContext&.
struct AppSpec {};
inline constexpr AppSpec app_handle{};

// The call's `libraryGeneration` (asynchronous commands); the operation receives
// std::optional<std::uint64_t>.
struct GenerationSpec {};
inline constexpr GenerationSpec library_generation{};

// How an asynchronous command's task meets the library session gate (from its admission).
enum class GatePolicy {
  kLease,           // reads libraryGeneration and holds a lease while the operation runs
  kGenerationOnly,  // reads libraryGeneration but manages the library itself (the live restore)
  kNone,            // neither reads libraryGeneration nor enters the gate
};

// Texts of the failures detected before the operation runs.
std::string missing_state_text(std::string_view state, std::string_view command);
std::string argument_error_text(std::string_view key, std::string_view command,
                                std::string_view detail);
std::string missing_key_detail(std::string_view command, std::string_view key);
std::string bytes_payload_detail(std::string_view command, std::string_view key);
std::string encoding_error_text(std::string_view command);

// The argument under key: nullptr when absent (or the payload is not an object). Sets
// `bytes_payload` when the call carried raw bytes.
const json::Value* find_argument(const Payload& payload, std::string_view key,
                                 bool& bytes_payload);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// What one failed step answers.
struct Failure {
  std::optional<std::string> text;
  std::optional<CommandError> error;
  void answer(const Responder& responder) const {
    if (error) {
      responder.reject(*error);
    } else {
      responder.reject_text(text.value_or(std::string()));
    }
  }
};

template <class T>
bool decode_argument(const Invocation& invocation, std::string_view key, T& out,
                     Failure& failure) {
  bool bytes = false;
  const json::Value* value = find_argument(invocation.payload, key, bytes);
  if (bytes) {
    failure.text = argument_error_text(key, invocation.name,
                                       bytes_payload_detail(invocation.name, key));
    return false;
  }
  if (value == nullptr) {
    if constexpr (IsOptional<T>::value) {
      out.reset();
      return true;
    } else {
      failure.text =
          argument_error_text(key, invocation.name, missing_key_detail(invocation.name, key));
      return false;
    }
  }
  std::string error;
  if (!json::decode(*value, out, error)) {
    failure.text = argument_error_text(key, invocation.name, error);
    return false;
  }
  return true;
}

// Per kind of step: what is kept, in which phase it is loaded and how it is passed.
// Phase 0: states; phase 1: arguments; phase 2: leased arguments, after the gate.
template <class S>
struct Spec;

template <class T>
struct Spec<StateSpec<T>> {
  using Stored = std::shared_ptr<T>;
  static constexpr int kPhase = 0;
  static bool load(const StateSpec<T>& spec, const Invocation& inv, Stored& out, Failure& f) {
    out = inv.app->template state<T>();
    if (out) return true;
    f.text = missing_state_text(spec.name, inv.name);
    return false;
  }
  static T& pass(Stored& stored) { return *stored; }
};

template <>
struct Spec<AppSpec> {
  using Stored = AppContext*;
  static constexpr int kPhase = 0;
  static bool load(const AppSpec&, const Invocation& inv, Stored& out, Failure&) {
    out = inv.app.get();
    return true;
  }
  static AppContext& pass(Stored& stored) { return *stored; }
};

template <class T>
struct Spec<ArgSpec<T>> {
  using Stored = T;
  static constexpr int kPhase = 1;
  static bool load(const ArgSpec<T>& spec, const Invocation& inv, Stored& out, Failure& f) {
    return decode_argument(inv, spec.key, out, f);
  }
  static T pass(Stored& stored) { return std::move(stored); }
};

template <>
struct Spec<GenerationSpec> {
  using Stored = std::optional<std::uint64_t>;
  static constexpr int kPhase = 1;
  static bool load(const GenerationSpec&, const Invocation& inv, Stored& out, Failure& f) {
    return decode_argument(inv, "libraryGeneration", out, f);
  }
  static Stored pass(Stored& stored) { return stored; }
};

template <class T>
struct Spec<LeasedArgSpec<T>> {
  using Stored = T;
  static constexpr int kPhase = 2;
  static bool load(const LeasedArgSpec<T>& spec, const Invocation& inv, Stored& out, Failure& f) {
    bool bytes = false;
    const json::Value* value = find_argument(inv.payload, spec.key, bytes);
    std::string error;
    if (bytes) {
      error = bytes_payload_detail(inv.name, spec.key);
    } else if (value == nullptr) {
      if constexpr (IsOptional<T>::value) {
        out.reset();
        return true;
      }
      error = missing_key_detail(inv.name, spec.key);
    } else if (json::decode(*value, out, error)) {
      return true;
    }
    f.error = CommandError::serialization("request", error);
    return false;
  }
  static T pass(Stored& stored) { return std::move(stored); }
};

template <class... Specs>
struct Steps {
  std::tuple<Specs...> specs;
  using Stored = std::tuple<typename Spec<Specs>::Stored...>;

  // Loads every step of one phase, in order; stops at the first failure.
  template <int Phase>
  bool load(const Invocation& inv, Stored& stored, Failure& failure) const {
    return load_each<Phase>(inv, stored, failure, std::index_sequence_for<Specs...>{});
  }

  template <class Fn>
  decltype(auto) call(const Fn& fn, Stored& stored) const {
    return call_each(fn, stored, std::index_sequence_for<Specs...>{});
  }

 private:
  template <int Phase, std::size_t... I>
  bool load_each(const Invocation& inv, Stored& stored, Failure& failure,
                 std::index_sequence<I...>) const {
    bool ok = true;
    ((ok = ok && (Spec<Specs>::kPhase != Phase ||
                  Spec<Specs>::load(std::get<I>(specs), inv, std::get<I>(stored), failure))),
     ...);
    return ok;
  }
  template <class Fn, std::size_t... I>
  decltype(auto) call_each(const Fn& fn, Stored& stored, std::index_sequence<I...>) const {
    return fn(Spec<Specs>::pass(std::get<I>(stored))...);
  }
};

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Expected<T, CommandError>> : std::true_type {};

// Checks that the answer can be written as JSON (every text valid UTF-8).
bool encodable(const json::Value& value);

template <class T>
CallOutcome encode_outcome(std::string_view command, const T& value) {
  json::Value encoded = json::encode(value);
  if (!encodable(encoded)) return CallOutcome::text(encoding_error_text(command));
  return CallOutcome::ok(std::move(encoded));
}

// The answer of an operation's return value: Result<T>, Result<void> or a plain value.
template <class R>
CallOutcome outcome_of(std::string_view command, R&& returned) {
  using Value = std::decay_t<R>;
  if constexpr (IsResult<Value>::value) {
    if (!returned) return CallOutcome::error(returned.error());
    if constexpr (std::is_void_v<typename Value::value_type>) {
      return CallOutcome::ok(nullptr);
    } else {
      return encode_outcome(command, *returned);
    }
  } else {
    return encode_outcome(command, returned);
  }
}

template <class Fn, class Decl>
struct CallResult {
  using type = decltype(std::declval<const Decl&>().call(std::declval<const Fn&>(),
                                                         std::declval<typename Decl::Stored&>()));
};

}  // namespace detail

namespace detail {

// Builds a synchronous adapter.
template <class Fn, class... Specs>
Adapter sync_adapter(Fn fn, Specs... specs) {
  static_assert(((Spec<Specs>::kPhase != 2) && ...),
                "leased arguments belong to asynchronous commands");
  Steps<Specs...> steps{std::tuple<Specs...>(specs...)};
  return [fn = std::move(fn), steps](Invocation&& invocation) {
    typename Steps<Specs...>::Stored stored;
    Failure failure;
    if (!steps.template load<0>(invocation, stored, failure) ||
        !steps.template load<1>(invocation, stored, failure)) {
      failure.answer(invocation.responder);
      return;
    }
    if constexpr (std::is_void_v<typename CallResult<Fn, decltype(steps)>::type>) {
      steps.call(fn, stored);
      invocation.responder.resolve(nullptr);
    } else {
      invocation.responder.answer(
          outcome_of(invocation.name, steps.call(fn, stored)));
    }
  };
}

// Builds an asynchronous adapter (see the header comment).
template <class Fn, class... Specs>
Adapter async_adapter(GatePolicy policy, Fn fn, Specs... specs) {
  Steps<Specs...> steps{std::tuple<Specs...>(specs...)};
  return [policy, fn = std::move(fn), steps](Invocation&& invocation) {
    const Responder refusal = invocation.responder;
    AppContext& app = *invocation.app;
    auto task = [policy, fn, steps, invocation = std::move(invocation)]() mutable {
      typename Steps<Specs...>::Stored stored;
      Failure failure;
      std::optional<std::uint64_t> generation;
      if (!steps.template load<0>(invocation, stored, failure) ||
          !steps.template load<1>(invocation, stored, failure) ||
          (policy != GatePolicy::kNone &&
           !decode_argument(invocation, "libraryGeneration", generation, failure))) {
        failure.answer(invocation.responder);
        return;
      }
      std::optional<library_session::Lease> lease;
      if (policy == GatePolicy::kLease) {
        auto entered = invocation.app->session().enter(generation);
        if (!entered) {
          invocation.responder.reject(entered.error());
          return;
        }
        lease.emplace(std::move(*entered));
      }
      if (!steps.template load<2>(invocation, stored, failure)) {
        lease.reset();
        failure.answer(invocation.responder);
        return;
      }
      CallOutcome outcome = [&] {
        if constexpr (std::is_void_v<
                          typename CallResult<Fn, decltype(steps)>::type>) {
          steps.call(fn, stored);
          return CallOutcome::ok(nullptr);
        } else {
          return outcome_of(invocation.name, steps.call(fn, stored));
        }
      }();
      lease.reset();
      invocation.responder.answer(std::move(outcome));
    };
    if (!app.runtime().spawn(std::move(task))) {
      refusal.reject(CommandError("native_command_executor_unavailable",
                                  "Native command execution is unavailable. This request was not "
                                  "executed. Restart Varnel."));
    }
  };
}

// What an operation may return for a declared result R.
template <class R, class Returned>
inline constexpr bool kReturnsDeclared =
    std::is_same_v<Returned, R> || std::is_same_v<Returned, Expected<R, CommandError>>;
template <class Returned>
inline constexpr bool kReturnsDeclared<void, Returned> =
    std::is_void_v<Returned> || std::is_same_v<Returned, Expected<void, CommandError>>;

template <Admission A>
inline constexpr GatePolicy kGatePolicy =
    A == Admission::kLease           ? GatePolicy::kLease
    : A == Admission::kOwnGeneration ? GatePolicy::kGenerationOnly
                                     : GatePolicy::kNone;

template <const auto& List, std::size_t I, class Fn, class... Specs, class... Args>
Adapter declared_adapter(Fn fn, std::tuple<Specs...> specs, std::tuple<Args...> args) {
  static constexpr const auto& Decl = List.template get<I>();
  using Declared = typename std::remove_cvref_t<decltype(Decl)>::Result;
  using Returned = std::remove_cvref_t<typename CallResult<Fn, Steps<Specs..., Args...>>::type>;
  static_assert(kReturnsDeclared<Declared, Returned>,
                "the operation does not return the command's declared result");
  return std::apply(
      [&](auto... all) {
        if constexpr (Decl.spec.asynchronous) {
          return async_adapter(kGatePolicy<Decl.spec.admission>, std::move(fn), all...);
        } else {
          return sync_adapter(std::move(fn), all...);
        }
      },
      std::tuple_cat(specs, args));
}

}  // namespace detail

// Registers the adapter of the command Name of List: the operation, then the states (and the
// application handle or the call's library generation) it receives before the declared
// arguments.
template <const auto& List, FixedName Name, class Fn, class... Specs>
void add(Router& router, Fn fn, Specs... specs) {
  constexpr std::size_t index = declared_index<List, Name>();
  static constexpr const auto& declaration = List.template get<index>();
  static_assert(declaration.arguments_described,
                "describe the command's arguments (.takes) before registering its adapter");
  static_assert(
      ((detail::Spec<Specs>::kPhase == 0 || std::is_same_v<Specs, GenerationSpec>) && ...),
      "arguments belong to the declaration; the adapter names states only");
  router.add(declaration.spec.name, declaration.spec.asynchronous,
             detail::declared_adapter<List, index>(std::move(fn), std::tuple<Specs...>(specs...),
                                                   declaration.arguments));
}

}  // namespace varnel::app::commands
