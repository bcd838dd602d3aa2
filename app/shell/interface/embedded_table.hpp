#pragma once

// The compiled-in table of the interface files: each file compressed on its own with Brotli,
// keyed by its path ("/index.html", "/assets/index-….js"), with a hash table built when the
// program is built and the content-security-policy hashes of the scripts. The generated source
// (tools/embed_interface.mjs) defines interface_table().

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace varnel::shell::interface_files {

struct EmbeddedEntry {
  std::string_view key;
  std::span<const unsigned char> compressed;
};

// The inline-script hashes of one page.
struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> script_hashes;
};

struct EmbeddedTable {
  std::span<const EmbeddedEntry> entries;
  // Open addressing over the keys' FNV-1a hashes with linear probing; -1 marks an empty slot.
  // The size is a power of two.
  std::span<const std::int32_t> slots;
  // "'sha256-…'" of every script file, applying to every page.
  std::span<const std::string_view> script_hashes;
  std::span<const PageHashes> pages;
};

// 64-bit FNV-1a, the hash the generator used to place the keys.
constexpr std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The table of the built interface.
const EmbeddedTable& interface_table();

}  // namespace varnel::shell::interface_files
