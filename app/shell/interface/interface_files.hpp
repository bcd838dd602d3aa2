#pragma once

// The embedded interface files: lookup by exact key in constant time, each answer decompressed
// anew into its own buffer, and the content-security-policy hashes that apply to a page.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/expected.hpp"
#include "app/shell/interface/embedded_table.hpp"

namespace varnel::shell::interface_files {

// Brotli (RFC 7932) decompression with 4 KiB working buffers.
Expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> compressed);

// One source to add to a policy directive: "'sha256-…'" for a script or a style.
struct PolicyHash {
  enum class Kind { Script, Style };
  Kind kind = Kind::Script;
  std::string source;
  bool operator==(const PolicyHash&) const = default;
};

class EmbeddedFiles {
 public:
  // The table must outlive this object (the generated table is static).
  explicit EmbeddedFiles(const EmbeddedTable& table) : table_(table) {}

  // The files of the built interface.
  static const EmbeddedFiles& interface();

  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The decompressed bytes, or nothing when the key is absent (or its data is damaged, which is
  // logged).
  std::optional<std::string> get(std::string_view key) const;
  // The common script hashes followed by the page's own list.
  std::vector<PolicyHash> hashes_for(std::string_view path) const;
  // Every key with its decompressed bytes, in key order.
  void for_each(const std::function<void(std::string_view key, const std::string& bytes)>& visit) const;
  std::size_t size() const { return table_.entries.size(); }

 private:
  const EmbeddedEntry* find(std::string_view key) const;
  const EmbeddedTable& table_;
};

}  // namespace varnel::shell::interface_files
