#pragma once

// Fixed-width integers read from a byte buffer. The caller has checked that the bytes are there
// (offset + width <= bytes.size()).

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnel::documents::assets::bytes {

inline std::uint8_t u8(std::string_view b, std::size_t at) {
  assert(at < b.size());
  return static_cast<std::uint8_t>(b[at]);
}

inline std::uint16_t u16_le(std::string_view b, std::size_t at) {
  assert(at + 2 <= b.size());
  return static_cast<std::uint16_t>(u8(b, at) | (u8(b, at + 1) << 8));
}

inline std::uint32_t u32_le(std::string_view b, std::size_t at) {
  assert(at + 4 <= b.size());
  return static_cast<std::uint32_t>(u8(b, at)) | (static_cast<std::uint32_t>(u8(b, at + 1)) << 8) |
         (static_cast<std::uint32_t>(u8(b, at + 2)) << 16) | (static_cast<std::uint32_t>(u8(b, at + 3)) << 24);
}

inline std::uint32_t u32_be(std::string_view b, std::size_t at) {
  assert(at + 4 <= b.size());
  return (static_cast<std::uint32_t>(u8(b, at)) << 24) | (static_cast<std::uint32_t>(u8(b, at + 1)) << 16) |
         (static_cast<std::uint32_t>(u8(b, at + 2)) << 8) | static_cast<std::uint32_t>(u8(b, at + 3));
}

inline std::uint64_t u64_be(std::string_view b, std::size_t at) {
  return (static_cast<std::uint64_t>(u32_be(b, at)) << 32) | u32_be(b, at + 4);
}

// True when the bytes at `at` are `text` (false when the buffer ends first).
inline bool matches_at(std::string_view b, std::size_t at, std::string_view text) {
  return at <= b.size() && b.size() - at >= text.size() && b.substr(at, text.size()) == text;
}

}  // namespace varnel::documents::assets::bytes
