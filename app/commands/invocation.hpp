#pragma once

// One command call from the interface: its name, its argument payload and the one-shot channel
// through which it is answered.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"

namespace varnel::app {
class AppContext;
}

namespace varnel::app::commands {

// The answer of one call. A rejection carries either a CommandError object ({code, message}) or,
// for failures the command layer detects before the operation runs (a missing state, an argument
// that does not decode, a result that cannot be encoded), a plain JSON text.
struct CallOutcome {
  bool resolved = false;
  json::Value value;

  static CallOutcome ok(json::Value result);
  static CallOutcome error(const CommandError& error);
  static CallOutcome text(std::string message);

  // The CommandError of a rejection with an error object; nullopt otherwise.
  std::optional<CommandError> command_error() const;
  // The text of a rejection with a plain text; nullopt otherwise.
  std::optional<std::string> rejection_text() const;
};

// The one-shot answer channel of a call. Copies share one channel: the first answer is delivered
// and every later one is ignored. A channel whose last copy goes away unanswered answers
// "native_command_panicked", so a call is never left waiting when its work ended abnormally.
class Responder {
 public:
  using Deliver = std::function<void(CallOutcome)>;

  explicit Responder(Deliver deliver);

  // Each returns true when this was the answer that got delivered.
  bool answer(CallOutcome outcome) const;
  bool resolve(json::Value result) const { return answer(CallOutcome::ok(std::move(result))); }
  bool reject(const CommandError& error) const { return answer(CallOutcome::error(error)); }
  bool reject_text(std::string message) const {
    return answer(CallOutcome::text(std::move(message)));
  }

  bool answered() const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

// An argument payload sent as raw bytes instead of a JSON object.
struct RawBytes {
  std::string bytes;
};

using Payload = std::variant<json::Value, RawBytes>;

struct Invocation {
  std::string name;
  Payload payload;
  Responder responder;
  // The application that received the call; adapters reach the shared states through it.
  std::shared_ptr<AppContext> app;
};

// The error texts of the command path.
inline constexpr const char* kUnknownCommandCode = "unknown_native_command";
inline constexpr const char* kUnknownCommandMessage = "The requested native command is not registered.";
inline constexpr const char* kPanickedCode = "native_command_panicked";
inline constexpr const char* kPanickedMessage =
    "Native command execution failed unexpectedly. Its outcome may be unknown; do not repeat a "
    "mutation with a new operation identity. Restart Varnel.";

}  // namespace varnel::app::commands
