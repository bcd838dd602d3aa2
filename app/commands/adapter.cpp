#include "app/commands/adapter.hpp"

#include <limits>

namespace varnel::app::commands {

std::string missing_state_text(std::string_view state, std::string_view command) {
  return "state `" + std::string(state) + "` is not available for command `" +
         std::string(command) + "`; start-up has not published it yet";
}

std::string argument_error_text(std::string_view key, std::string_view command,
                                std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string encoding_error_text(std::string_view command) {
  return "the result of command `" + std::string(command) +
         "` could not be encoded as JSON: it holds text that is not valid UTF-8";
}

const json::Value* find_argument(const Payload& payload, std::string_view key,
                                 bool& bytes_payload) {
  bytes_payload = false;
  if (std::holds_alternative<RawBytes>(payload)) {
    bytes_payload = true;
    return nullptr;
  }
  const json::Value& object = std::get<json::Value>(payload);
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  if (it == object.end()) return nullptr;
  return &*it;
}

namespace detail {

bool encodable(const json::Value& value) {
  return json::bounded_size(value, std::numeric_limits<std::uint64_t>::max()).has_value();
}

}  // namespace detail
}  // namespace varnel::app::commands
