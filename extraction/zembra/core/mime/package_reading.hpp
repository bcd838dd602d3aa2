#pragma once

// The parts of package classification that memory and file reading share. Internal to the MIME
// module.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zembra::core::mime {

// `length` bytes at `offset` of the archive, or nothing when they cannot be read. The view
// stays valid until the next call.
using FetchBytes = std::function<std::optional<std::string_view>(std::uint64_t offset, std::uint64_t length)>;

// The check run before the ZIP reader sees an archive of `length` bytes: a single-disk end record
// at the very end (after its comment), at most 10,000 entries, a central directory of at most
// 100 MiB inside the archive whose entries are well-formed and fit it, and at most one entry
// named "mimetype".
bool central_directory_passes(std::uint64_t length, const FetchBytes& fetch);

// The entries of an opened package, as the classification sees them.
class PackageEntries {
 public:
  virtual ~PackageEntries() = default;
  virtual std::size_t count() const = 0;
  virtual std::string_view name(std::size_t index) const = 0;
  // False for an entry the reader cannot open (unsafe, encrypted, of an unknown method, ...).
  virtual bool can_open(std::size_t index) const = 0;
  virtual std::uint64_t declared_size(std::size_t index) const = 0;
  // The whole inflated content when it is at most `cap` bytes; nothing otherwise or on failure.
  virtual std::optional<std::string> read(std::size_t index, std::uint64_t cap) const = 0;
};

// The package type the entries name, or nothing.
std::optional<std::string_view> classify_package_entries(const PackageEntries& entries);

}  // namespace zembra::core::mime
