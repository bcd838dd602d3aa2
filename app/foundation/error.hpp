#pragma once

// CommandError: the one error that crosses the command boundary. Every operation a command
// runs returns its result or a CommandError; the command layer hands it to the interface as
// {"code", "message"} (its record description is in error_json.hpp, so that this header does not
// bring the JSON library to every includer). The wrapping constructors log the low-level detail
// and return fixed texts, so that no path or encoder message reaches the interface (the database
// core wraps SQLite's failures the same way: library::sqlite::database_error).

#include <ostream>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"

namespace varnel {

struct CommandError {
  std::string code;
  std::string message;

  CommandError() = default;
  CommandError(std::string code_, std::string message_)
      : code(std::move(code_)), message(std::move(message_)) {}

  // Wraps a JSON encoding or decoding failure, or a description of one. `subject` names what
  // could not be read or written, as the learner knows it ("card content", "settings", ...):
  // the message is "The <subject> could not be read or saved.".
  static CommandError serialization(std::string_view subject, std::string_view error_text);
  // Wraps a file-system failure.
  static CommandError io(std::string_view error_text);

  bool operator==(const CommandError&) const = default;
};

// Debug form, for test failures and developer logs.
std::ostream& operator<<(std::ostream& os, const CommandError& error);

template <class T>
using Result = Expected<T, CommandError>;

// Shorthand for returning an error from a Result-returning function.
inline Unexpected<CommandError> fail(std::string code, std::string message) {
  return {CommandError(std::move(code), std::move(message))};
}
inline Unexpected<CommandError> fail(CommandError error) { return {std::move(error)}; }

}  // namespace varnel
