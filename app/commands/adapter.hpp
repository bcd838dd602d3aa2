#pragma once

// The adapter pattern, written once. A command's adapter fetches the published states it
// declares, decodes its declared arguments from the argument object, calls one operation and
// answers its result or its CommandError. Registering a command is a few declarative lines:
//
//   add_sync(router, "save_settings",
//            [](Database& db, settings::AppSettingsDto input) {
//              return settings::save_settings(db, input);
//            },
//            state<Database>("database"), arg<settings::AppSettingsDto>("input"));
//
// States are fetched first, in declaration order, then arguments are decoded in declaration
// order. Failures before the operation runs (a missing state, an argument that does not decode)
// and a result that cannot be encoded are answered as a plain text; a failure of the operation
// is answered as its CommandError object.
//
// An asynchronous adapter moves the invocation into a task on the application's runtime and
// returns at once. The task does the same steps and, besides the command's own arguments, reads
// `libraryGeneration` and enters the library session gate with it; the lease it takes is held
// until the operation has returned, and released before the answer is sent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/commands/app_context.hpp"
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

// An argument read from the argument object under `key` with the record codec
// (app/foundation/json_record.hpp); T = std::optional<U> makes it optional (absent and null give
// nullopt). The operation receives T.
template <class T>
struct ArgSpec {
  std::string_view key;
};
template <class T>
constexpr ArgSpec<T> arg(std::string_view key) {
  return {key};
}

// The call's `libraryGeneration` (asynchronous commands); the operation receives
// std::optional<std::uint64_t>.
struct GenerationSpec {};
inline constexpr GenerationSpec library_generation{};

// An argument of a leased asynchronous command: kept as raw JSON until the task holds its lease,
// then decoded; a value that does not decode answers the serialization error.
template <class T>
struct LeasedArgSpec {
  std::string_view key;
};
template <class T>
constexpr LeasedArgSpec<T> leased_arg(std::string_view key) {
  return {key};
}

// How an asynchronous command meets the library session gate.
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

// Per kind of declaration: what is kept, in which phase it is loaded and how it is passed.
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
struct Declaration {
  std::tuple<Specs...> specs;
  using Stored = std::tuple<typename Spec<Specs>::Stored...>;

  // Loads every declaration of one phase, in declaration order; stops at the first failure.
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

// Builds a synchronous adapter.
template <class Fn, class... Specs>
Adapter sync_adapter(Fn fn, Specs... specs) {
  static_assert(((detail::Spec<Specs>::kPhase != 2) && ...),
                "leased arguments belong to asynchronous commands");
  detail::Declaration<Specs...> declaration{std::tuple<Specs...>(specs...)};
  return [fn = std::move(fn), declaration](Invocation&& invocation) {
    typename detail::Declaration<Specs...>::Stored stored;
    detail::Failure failure;
    if (!declaration.template load<0>(invocation, stored, failure) ||
        !declaration.template load<1>(invocation, stored, failure)) {
      failure.answer(invocation.responder);
      return;
    }
    if constexpr (std::is_void_v<typename detail::CallResult<Fn, decltype(declaration)>::type>) {
      declaration.call(fn, stored);
      invocation.responder.resolve(nullptr);
    } else {
      invocation.responder.answer(
          detail::outcome_of(invocation.name, declaration.call(fn, stored)));
    }
  };
}

// Builds an asynchronous adapter (see the header comment).
template <class Fn, class... Specs>
Adapter async_adapter(GatePolicy policy, Fn fn, Specs... specs) {
  detail::Declaration<Specs...> declaration{std::tuple<Specs...>(specs...)};
  return [policy, fn = std::move(fn), declaration](Invocation&& invocation) {
    const Responder refusal = invocation.responder;
    AppContext& app = *invocation.app;
    auto task = [policy, fn, declaration, invocation = std::move(invocation)]() mutable {
      typename detail::Declaration<Specs...>::Stored stored;
      detail::Failure failure;
      std::optional<std::uint64_t> generation;
      if (!declaration.template load<0>(invocation, stored, failure) ||
          !declaration.template load<1>(invocation, stored, failure) ||
          (policy != GatePolicy::kNone &&
           !detail::decode_argument(invocation, "libraryGeneration", generation, failure))) {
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
      if (!declaration.template load<2>(invocation, stored, failure)) {
        lease.reset();
        failure.answer(invocation.responder);
        return;
      }
      CallOutcome outcome = [&] {
        if constexpr (std::is_void_v<
                          typename detail::CallResult<Fn, decltype(declaration)>::type>) {
          declaration.call(fn, stored);
          return CallOutcome::ok(nullptr);
        } else {
          return detail::outcome_of(invocation.name, declaration.call(fn, stored));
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

// Registers a synchronous command.
template <class Fn, class... Specs>
void add_sync(Router& router, std::string_view name, Fn fn, Specs... specs) {
  router.add(name, false, sync_adapter(std::move(fn), specs...));
}

// Registers an asynchronous command.
template <class Fn, class... Specs>
void add_async(Router& router, std::string_view name, GatePolicy policy, Fn fn,
               Specs... specs) {
  router.add(name, true, async_adapter(policy, std::move(fn), specs...));
}

}  // namespace varnel::app::commands
