#include "zembra/hash/blake3.hpp"

#include <blake3.h>

#include <cstring>
#include <memory>
#include <new>

#include "zembra/core/io.hpp"

namespace zembra::hash {
namespace {

blake3_hasher* state(std::byte* storage) { return std::launder(reinterpret_cast<blake3_hasher*>(storage)); }
const blake3_hasher* state(const std::byte* storage) {
  return std::launder(reinterpret_cast<const blake3_hasher*>(storage));
}

// Large enough for the widest SIMD path to work on many 1 KiB chunks at once, small enough to
// stay in the cache.
constexpr std::size_t kFileBlock = 256 * 1024;

}  // namespace

Blake3Hasher::Blake3Hasher() {
  static_assert(sizeof(blake3_hasher) <= sizeof(state_), "the hasher state does not fit");
  static_assert(alignof(blake3_hasher) <= 8, "the hasher state needs a stronger alignment");
  blake3_hasher_init(new (state_) blake3_hasher);
}

Blake3Hasher& Blake3Hasher::update(std::span<const std::uint8_t> bytes) {
  blake3_hasher_update(state(state_), bytes.data(), bytes.size());
  return *this;
}

Blake3Hasher& Blake3Hasher::update(std::string_view text) {
  blake3_hasher_update(state(state_), text.data(), text.size());
  return *this;
}

Blake3Digest Blake3Hasher::finalize() const {
  Blake3Digest digest{};
  blake3_hasher_finalize(state(state_), digest.data(), digest.size());
  return digest;
}

void Blake3Hasher::finalize(std::span<std::uint8_t> out) const {
  blake3_hasher_finalize(state(state_), out.data(), out.size());
}

void Blake3Hasher::reset() { blake3_hasher_reset(state(state_)); }

Blake3Digest blake3(std::span<const std::uint8_t> bytes) { return Blake3Hasher().update(bytes).finalize(); }

Blake3Digest blake3(std::string_view text) { return Blake3Hasher().update(text).finalize(); }

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return text;
}

Result<Blake3Digest> blake3_file(const std::filesystem::path& path) {
  const core::io::ReadOnlyFile file = ZEMBRA_TRY(core::io::ReadOnlyFile::open(path));
  auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kFileBlock);
  Blake3Hasher hasher;
  std::uint64_t offset = 0;
  while (true) {
    const std::size_t got = ZEMBRA_TRY(file.read_at(offset, {block.get(), kFileBlock}));
    hasher.update(std::span<const std::uint8_t>(block.get(), got));
    offset += got;
    if (got < kFileBlock) break;
  }
  return hasher.finalize();
}

}  // namespace zembra::hash
