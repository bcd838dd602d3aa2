// The orientation tag of an EXIF block. Only IFD0's tag 0x0112 is read, with every offset
// checked against the block; a block that cannot be read counts as upright.

#include <cstring>

#include "study/content/occlusion/decoders.hpp"

namespace varnel::study::cards::questions::occlusion::detail {

int exif_orientation(const std::vector<std::uint8_t>& exif) {
  const std::uint8_t* p = exif.data();
  std::size_t n = exif.size();
  if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) {
    p += 6;
    n -= 6;
  }
  if (n < 8) return 1;
  bool little;
  if (p[0] == 'I' && p[1] == 'I') {
    little = true;
  } else if (p[0] == 'M' && p[1] == 'M') {
    little = false;
  } else {
    return 1;
  }
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return little ? (p[at] | (p[at + 1] << 8)) : ((p[at] << 8) | p[at + 1]);
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? (std::uint32_t{p[at]} | (std::uint32_t{p[at + 1]} << 8) | (std::uint32_t{p[at + 2]} << 16) |
                     (std::uint32_t{p[at + 3]} << 24))
                  : ((std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) |
                     (std::uint32_t{p[at + 2]} << 8) | std::uint32_t{p[at + 3]});
  };
  if (u16(2) != 42) return 1;
  const std::uint32_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 1;
  const std::uint32_t entries = u16(ifd);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t at = static_cast<std::size_t>(ifd) + 2 + static_cast<std::size_t>(i) * 12;
    if (at + 12 > n) return 1;
    if (u16(at) != 0x0112) continue;
    // SHORT, count 1: the value sits in the first two bytes of the value field.
    if (u16(at + 2) != 3 || u32(at + 4) != 1) return 1;
    const std::uint32_t value = u16(at + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

}  // namespace varnel::study::cards::questions::occlusion::detail
