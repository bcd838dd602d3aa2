#include "app/commands/invocation.hpp"

#include <atomic>

#include "app/foundation/error_json.hpp"
#include "app/foundation/logging.hpp"

namespace varnel::app::commands {

CallOutcome CallOutcome::ok(json::Value result) {
  return CallOutcome{true, std::move(result)};
}

CallOutcome CallOutcome::error(const CommandError& error) {
  return CallOutcome{false, json::encode(error)};
}

CallOutcome CallOutcome::text(std::string message) {
  return CallOutcome{false, json::Value(std::move(message))};
}

std::optional<CommandError> CallOutcome::command_error() const {
  if (resolved) return std::nullopt;
  auto error = json::decode<CommandError>(value);
  if (!error) return std::nullopt;
  return std::move(*error);
}

std::optional<std::string> CallOutcome::rejection_text() const {
  if (resolved || !value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

struct Responder::Channel {
  explicit Channel(Deliver d) : deliver(std::move(d)) {}
  ~Channel() {
    if (answered.exchange(true)) return;
    logging::emit(logging::LogLevel::Error, "ipc.execution", "native_command_unanswered",
                  "A native command ended without answering; it was answered as failed.");
    try {
      deliver(CallOutcome::error(CommandError(kPanickedCode, kPanickedMessage)));
    } catch (...) {
      // The receiver is gone; nothing else can be told.
    }
  }
  Deliver deliver;
  std::atomic<bool> answered{false};
};

Responder::Responder(Deliver deliver) : channel_(std::make_shared<Channel>(std::move(deliver))) {}

bool Responder::answer(CallOutcome outcome) const {
  if (channel_->answered.exchange(true)) return false;
  channel_->deliver(std::move(outcome));
  return true;
}

bool Responder::answered() const { return channel_->answered.load(); }

}  // namespace varnel::app::commands
