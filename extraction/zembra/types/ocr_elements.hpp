#pragma once

// The layout level of an OCR element, also the lowest level the OCR element settings keep.

#include <cstdint>

#include "zembra/codec/record.hpp"

namespace zembra::types {

enum class OcrElementLevel : std::uint8_t { Word, Line, Block, Page };

}  // namespace zembra::types

template <>
inline constexpr auto zembra::codec::enum_table<zembra::types::OcrElementLevel> =
    zembra::codec::enumeration<zembra::types::OcrElementLevel>("OcrElementLevel", {"word", "line", "block", "page"});
