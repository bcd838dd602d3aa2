#pragma once

// Deterministic pseudo-random bytes (xorshift64) for tests and benchmarks that need large inputs
// without checked-in files.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembra::test_data {

inline std::vector<std::uint8_t> pseudo_random_bytes(std::size_t size, std::uint64_t seed = 0x243F6A8885A308D3ull) {
  std::vector<std::uint8_t> bytes(size);
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < size; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<std::uint8_t>(state >> (8 * k));
  }
  return bytes;
}

}  // namespace zembra::test_data
