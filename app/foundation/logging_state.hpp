#pragma once

// Shared between the parts of the logging module; not for use elsewhere.

#include <cstddef>
#include <string_view>

#include "app/foundation/diagnostic_filter.hpp"

namespace varnel::logging::detail {

// A normalised target without allocating: the hot path of a filtered-out event.
struct TargetBuffer {
  char data[kMaxTargetBytes];
  std::size_t size = 0;
  std::string_view view() const { return {data, size}; }
};

// normalize_target() into a fixed buffer; false when the target is invalid.
bool normalize_target_into(std::string_view text, TargetBuffer& out);

// The filter check for a target that is already normalised.
bool enabled_normalized(LogLevel level, std::string_view normalized_target);

// Installs config unless a filter is already active.
void install_filter_if_absent(FilterConfig config);

// Forgets the active filter (tests only).
void reset_filter();

}  // namespace varnel::logging::detail
