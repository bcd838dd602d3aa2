#pragma once

// A problem that did not stop an extraction, recorded on the document it produced.

#include <string>

namespace zembra::types {

struct ProcessingWarning {
  std::string source;   // a short label naming the component that raised it ("fictionbook", ...)
  std::string message;

  bool operator==(const ProcessingWarning&) const = default;
};

}  // namespace zembra::types
