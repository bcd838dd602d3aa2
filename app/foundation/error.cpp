#include "app/foundation/error.hpp"

#include <string>

#include "app/foundation/json.hpp"
#include "app/foundation/logging.hpp"

namespace varnel {
namespace {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

CommandError CommandError::serialization(std::string_view subject, std::string_view error_text) {
  json::Value fields = json::Value::object();
  fields["serializationError"] = std::string(error_text);
  logging::emit(logging::LogLevel::Error, "serialization", "serialization_failed",
                "Structured application data could not be encoded or decoded.", std::move(fields));
  return CommandError("serialization_error", "The " + std::string(subject) + " could not be read or saved.");
}

CommandError CommandError::io(std::string_view error_text) {
  json::Value fields = json::Value::object();
  fields["ioError"] = std::string(error_text);
  logging::emit(logging::LogLevel::Error, "filesystem.operation", "file_operation_failed",
                "A local file operation failed.", std::move(fields));
  return CommandError("file_error", "The file operation failed. See the varnel diagnostic log for details.");
}

std::ostream& operator<<(std::ostream& os, const CommandError& error) {
  return os << "CommandError { code: " << debug_quoted(error.code) << ", message: " << debug_quoted(error.message)
            << " }";
}

}  // namespace varnel
