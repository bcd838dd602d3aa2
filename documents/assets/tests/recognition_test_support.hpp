#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace varnel::documents::assets::testing {

inline std::filesystem::path fixture_path(std::string_view name) {
  std::filesystem::path root;
  if (const char* dir = std::getenv("VARNEL_SOURCE_DIR"); dir != nullptr && *dir != '\0') {
    root = dir;
  } else {
    root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  }
  return root / "documents/assets/tests/fixtures" / name;
}

// The bytes of a committed fixture; empty when it is missing (the caller asserts a size).
inline std::string read_fixture(std::string_view name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put_u32_le(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put_u16_le(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
inline void put_u32_be(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}
inline std::string u32_be(std::uint32_t v) {
  std::string b(4, '\0');
  put_u32_be(b, 0, v);
  return b;
}
inline std::string u64_be(std::uint64_t v) { return u32_be(static_cast<std::uint32_t>(v >> 32)) + u32_be(static_cast<std::uint32_t>(v)); }

// An ISO box with a 32-bit size.
inline std::string box(std::string_view type, std::string_view payload) {
  return u32_be(static_cast<std::uint32_t>(8 + payload.size())) + std::string(type) + std::string(payload);
}

}  // namespace varnel::documents::assets::testing
