#pragma once

// Our own reading of a ZIP archive's central directory and local headers, over the archive's
// bytes in memory. libzip inflates entries but does not tell where an entry's local header and
// data lie; the archive checks need exactly that (overlapping entries, local headers that
// disagree with the central directory), so the directory is read here as well.
//
// Structural faults of the archive as a whole (no end record, a directory outside the bytes, a
// record that runs past its end) fail the scan. Faults of one entry (a missing or disagreeing
// local header, overlapping data, an unsafe name, encryption, an unsupported method, a symbolic
// link) do not: they are recorded as that entry's `problem`, which the archive checks report with
// the entry's index and which every read of the entry refuses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/cancellation.hpp"
#include "zembra/result.hpp"

namespace zembra::zip {

// The end-of-central-directory record is 22 bytes plus a comment of at most 65,535 bytes, so it
// starts within the last 65,557 bytes.
inline constexpr std::uint64_t kEndRecordSearchSpan = 22 + 65'535;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;

struct CentralEntry {
  std::uint64_t index = 0;
  std::string raw_name;  // the stored name bytes, undecoded
  // The name as text: decoded to UTF-8 by libzip when the entry comes from an Archive (the UTF-8
  // flag, code page 437 otherwise, or a matching Info-ZIP Unicode path field); a bare scan leaves
  // it empty.
  std::string name;
  std::uint16_t version_made_by = 0;
  std::uint16_t version_needed = 0;
  std::uint16_t flags = 0;  // general-purpose bit flags
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;    // declared, from the central directory
  std::uint64_t uncompressed_size = 0;  // declared, from the central directory
  std::uint64_t local_header_offset = 0;
  std::uint32_t external_attributes = 0;
  bool zip64 = false;  // a ZIP64 extra field supplied at least one of the numbers above
  // Where the compressed bytes start and end (end exclusive); valid when `local_header_ok`.
  std::uint64_t data_offset = 0;
  std::uint64_t data_end = 0;
  bool local_header_ok = false;
  // Why the entry cannot be read safely; empty when it can.
  std::string problem;

  bool is_encrypted() const { return (flags & 0x0001) != 0; }
  bool has_data_descriptor() const { return (flags & 0x0008) != 0; }
  bool has_utf8_name() const { return (flags & 0x0800) != 0; }
  // The upper 16 bits of the external attributes, read as a Unix file mode, with both bits of
  // the symbolic-link type (0120000) set.
  bool is_symlink() const { return ((external_attributes >> 16) & 0xA000) == 0xA000; }
  bool is_directory() const {
    return !raw_name.empty() && (raw_name.back() == '/' || raw_name.back() == '\\');
  }
};

struct CentralDirectory {
  std::uint64_t directory_offset = 0;
  std::uint64_t directory_size = 0;
  bool zip64 = false;  // the end records came through the ZIP64 locator
  std::vector<CentralEntry> entries;
};

// Reads the end record(s), the central directory and every entry's local header. Charges one
// iteration per entry to `budget` (which also polls cancellation).
Result<CentralDirectory> scan_central_directory(std::string_view bytes, IterationBudget& budget);

// Why a stored entry name is unsafe to use as a path inside a package, or empty when it is safe:
// a NUL byte, a backslash, an absolute path, a drive letter or UNC prefix, or a ".." segment.
std::string unsafe_name_reason(std::string_view name);

// The refusal text for an unsupported compression method, or empty for stored and deflate.
std::string unsupported_method_reason(std::uint16_t method);

}  // namespace zembra::zip
