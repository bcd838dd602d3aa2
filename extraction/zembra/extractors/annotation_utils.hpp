#pragma once

// Inline spans collected against an untrimmed text, moved and clipped to address the trimmed
// text: `leading_trim` bytes were cut from the front, `trimmed_length` bytes remain. Spans that
// end up empty are dropped; the others keep their order and kind. The input list's storage is
// reused.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zembra::extractors::annotation_utils {

template <class Annotation>
std::vector<Annotation> adjust_annotations_for_trim(std::vector<Annotation> annotations, std::uint32_t leading_trim,
                                                    std::uint32_t trimmed_length) {
  const auto shift = [&](std::uint32_t offset) { return offset < leading_trim ? 0u : offset - leading_trim; };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < annotations.size(); ++i) {
    Annotation& annotation = annotations[i];
    const std::uint32_t start = shift(annotation.start);
    const std::uint32_t end = std::min(shift(annotation.end), trimmed_length);
    if (start >= end) continue;
    annotation.start = start;
    annotation.end = end;
    if (kept != i) annotations[kept] = std::move(annotation);
    ++kept;
  }
  annotations.erase(annotations.begin() + static_cast<std::ptrdiff_t>(kept), annotations.end());
  return annotations;
}

}  // namespace zembra::extractors::annotation_utils
