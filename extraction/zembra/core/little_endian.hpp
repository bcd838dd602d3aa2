#pragma once

// Little-endian numbers inside byte buffers held as std::string_view. The caller has checked that
// the bytes are there.

#include <cstdint>
#include <string_view>

namespace zembra::core {

inline std::uint16_t read_u16le(std::string_view bytes, std::uint64_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t read_u32le(std::string_view bytes, std::uint64_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t read_u64le(std::string_view bytes, std::uint64_t at) {
  return static_cast<std::uint64_t>(read_u32le(bytes, at)) | (static_cast<std::uint64_t>(read_u32le(bytes, at + 4)) << 32);
}

}  // namespace zembra::core
