#pragma once

// The decoders' index tables and the label table (generated into tables.cpp; see generate/).
// Private to the encoding module.

#include <cstdint>
#include <string_view>

#include "zembra/encoding/encoding.hpp"

namespace zembra::encoding::tables {

// The single-byte encodings, IBM866 to x-mac-cyrillic in Encoding order: the code points of
// bytes 0x80 to 0xFF.
inline constexpr int kSingleByteCount = 28;
extern const std::uint16_t kSingleByte[kSingleByteCount][128];

extern const std::uint16_t kJis0208[11280];
extern const std::uint16_t kJis0212[8836];
extern const std::uint16_t kEucKr[23940];
extern const std::uint16_t kGb18030[23940];
extern const std::uint32_t kBig5[19782];

struct Gb18030Range {
  std::uint32_t pointer;
  std::uint32_t code_point;
};
extern const Gb18030Range kGb18030Ranges[207];

struct Label {
  std::string_view label;
  Encoding encoding;
};
extern const Label kLabels[228];

}  // namespace zembra::encoding::tables
