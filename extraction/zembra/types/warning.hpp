#pragma once

// A problem that did not stop an extraction, recorded on the document it produced.

#include <string>

#include "zembra/codec/record.hpp"

namespace zembra::types {

struct ProcessingWarning {
  std::string source;   // a short label naming the component that raised it ("fictionbook", ...)
  std::string message;

  bool operator==(const ProcessingWarning&) const = default;
};

}  // namespace zembra::types

template <>
inline constexpr auto zembra::codec::record_table<zembra::types::ProcessingWarning> =
    zembra::codec::record<zembra::types::ProcessingWarning>(
        "ProcessingWarning", field("source", &types::ProcessingWarning::source),
        field("message", &types::ProcessingWarning::message));
