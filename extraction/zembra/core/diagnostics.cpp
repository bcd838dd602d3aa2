#include "zembra/core/diagnostics.hpp"

#include <algorithm>
#include <string>

namespace zembra::core::diagnostics {

ProcessingWarning warning(std::string_view source, std::string_view message) {
  return {std::string(source), std::string(message)};
}

void push_warning(std::vector<ProcessingWarning>& list, std::string_view source, std::string_view message) {
  push_warning_deduped(list, warning(source, message));
}

void push_warning_deduped(std::vector<ProcessingWarning>& list, ProcessingWarning warning) {
  const bool duplicate = std::any_of(list.begin(), list.end(), [&](const ProcessingWarning& existing) {
    return existing.source == warning.source && existing.message == warning.message;
  });
  if (!duplicate) list.push_back(std::move(warning));
}

void push_lossy_decode_warning(std::vector<ProcessingWarning>& list, std::string_view source,
                               std::string_view subject) {
  std::string message = "The ";
  message += subject;
  message +=
      " is not valid UTF-8; the undecodable bytes were replaced with the Unicode replacement character, so "
      "those characters are missing from the extracted text. Re-encode the input as UTF-8 to recover them";
  push_warning_deduped(list, {std::string(source), std::move(message)});
}

}  // namespace zembra::core::diagnostics
