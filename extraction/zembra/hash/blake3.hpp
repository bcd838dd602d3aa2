#pragma once

// BLAKE3 hashing: one-shot digests, an incremental hasher, hexadecimal text and file hashing.
// The hashing itself is the reference C implementation (portable code plus SSE2, SSE4.1, AVX2
// and AVX-512, chosen at run time from the processor's features).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "zembra/result.hpp"

namespace zembra::hash {

inline constexpr std::size_t kBlake3DigestSize = 32;
using Blake3Digest = std::array<std::uint8_t, kBlake3DigestSize>;

// Hashes incrementally: update with the input in any pieces, then finalize. Finalizing does not
// change the state, so more input may follow and finalize may be called again. Copies are
// independent hashers.
class Blake3Hasher {
 public:
  Blake3Hasher();

  Blake3Hasher& update(std::span<const std::uint8_t> bytes);
  Blake3Hasher& update(std::string_view text);

  Blake3Digest finalize() const;
  // Extended output: fills `out` with the first out.size() bytes of the output stream (the
  // first 32 are the digest).
  void finalize(std::span<std::uint8_t> out) const;

  // Back to the state of a new hasher.
  void reset();

 private:
  // The C hasher's state, kept opaque so its header stays private to the library.
  alignas(8) std::byte state_[1920];
};

Blake3Digest blake3(std::span<const std::uint8_t> bytes);
Blake3Digest blake3(std::string_view text);

// Lower-case hexadecimal text of any bytes (64 characters for a digest).
std::string to_hex(std::span<const std::uint8_t> bytes);

// The digest of a file's content, read with pread in blocks (the file is never mapped and never
// held whole in memory). Errors are the Io kind.
Result<Blake3Digest> blake3_file(const std::filesystem::path& path);

}  // namespace zembra::hash
