#pragma once

// The helpers extractors use to record processing warnings. A document's warnings are an ordered
// list; a warning whose source and message equal (byte for byte) one already on the list is
// dropped, so repeating a problem does not repeat its warning.

#include <string_view>
#include <vector>

#include "zembra/types/warning.hpp"

namespace zembra::core::diagnostics {

using types::ProcessingWarning;

ProcessingWarning warning(std::string_view source, std::string_view message);
void push_warning(std::vector<ProcessingWarning>& list, std::string_view source, std::string_view message);
void push_warning_deduped(std::vector<ProcessingWarning>& list, ProcessingWarning warning);
// "The {subject} is not valid UTF-8; the undecodable bytes were replaced ..." under `source`.
void push_lossy_decode_warning(std::vector<ProcessingWarning>& list, std::string_view source,
                               std::string_view subject);

}  // namespace zembra::core::diagnostics
