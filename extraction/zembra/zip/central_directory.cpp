#include "zembra/zip/central_directory.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "zembra/core/little_endian.hpp"

namespace zembra::zip {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

using core::read_u16le;
using core::read_u32le;
using core::read_u64le;

// True when [at, at + length) lies inside `size`, without overflow.
bool fits(std::uint64_t at, std::uint64_t length, std::uint64_t size) {
  return at <= size && length <= size - at;
}

ZembraError malformed(const std::string& what) { return ZembraError::parsing("ZIP archive is malformed: " + what); }

// The values a ZIP64 extra field replaces: those whose 32-bit (or 16-bit) field is all ones, in
// the order uncompressed size, compressed size, local header offset. Returns false when the
// field is missing or too short.
struct Zip64Slots {
  std::uint64_t* uncompressed;  // nullptr: not replaced
  std::uint64_t* compressed;
  std::uint64_t* offset;
};
bool apply_zip64_extra(std::string_view extra, Zip64Slots slots) {
  const int wanted = (slots.uncompressed ? 1 : 0) + (slots.compressed ? 1 : 0) + (slots.offset ? 1 : 0);
  if (wanted == 0) return true;
  std::uint64_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = read_u16le(extra, at);
    const std::uint16_t length = read_u16le(extra, at + 2);
    at += 4;
    if (!fits(at, length, extra.size())) return false;
    if (id == kZip64ExtraId) {
      if (length < 8u * static_cast<unsigned>(wanted)) return false;
      std::uint64_t field = at;
      for (std::uint64_t* slot : {slots.uncompressed, slots.compressed, slots.offset}) {
        if (!slot) continue;
        *slot = read_u64le(extra, field);
        field += 8;
      }
      return true;
    }
    at += length;
  }
  return false;
}

struct EndRecord {
  std::uint64_t position = 0;  // where the (classic) end record starts
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
  std::uint64_t area_end = 0;  // the directory must end here or before
  bool zip64 = false;
};

// Reads and checks the end record found at `found`.
Result<EndRecord> read_end_record(std::string_view bytes, std::uint64_t found) {
  EndRecord record;
  record.position = found;
  record.area_end = found;
  const std::uint16_t disk = read_u16le(bytes, found + 4);
  const std::uint16_t directory_disk = read_u16le(bytes, found + 6);
  const std::uint16_t entries_here = read_u16le(bytes, found + 8);
  record.entries = read_u16le(bytes, found + 10);
  record.directory_size = read_u32le(bytes, found + 12);
  record.directory_offset = read_u32le(bytes, found + 16);
  if (disk != 0 || directory_disk != 0 || entries_here != record.entries)
    return malformed("multi-volume archives are not supported");

  if (found >= kZip64LocatorSize && read_u32le(bytes, found - kZip64LocatorSize) == kZip64LocatorSignature) {
    const std::uint64_t locator = found - kZip64LocatorSize;
    const std::uint64_t end64 = read_u64le(bytes, locator + 8);
    if (read_u32le(bytes, locator + 4) != 0 || read_u32le(bytes, locator + 16) > 1)
      return malformed("multi-volume archives are not supported");
    if (!fits(end64, kZip64EndSize, locator) || read_u32le(bytes, end64) != kZip64EndSignature)
      return malformed("the ZIP64 end of central directory record is missing or misplaced");
    if (read_u32le(bytes, end64 + 16) != 0 || read_u32le(bytes, end64 + 20) != 0 || read_u64le(bytes, end64 + 24) != read_u64le(bytes, end64 + 32))
      return malformed("multi-volume archives are not supported");
    record.entries = read_u64le(bytes, end64 + 32);
    record.directory_size = read_u64le(bytes, end64 + 40);
    record.directory_offset = read_u64le(bytes, end64 + 48);
    record.area_end = end64;
    record.zip64 = true;
  }
  if (!fits(record.directory_offset, record.directory_size, record.area_end))
    return malformed("the central directory lies outside the archive");
  // Every directory record takes at least 46 bytes: a count the directory cannot hold is a lie,
  // and nothing is reserved from it.
  if (record.entries > record.directory_size / kCentralHeaderSize)
    return malformed("the central directory is too small for the " + std::to_string(record.entries) +
                     " entries it declares");
  if (record.entries > 0 && read_u32le(bytes, record.directory_offset) != kCentralSignature)
    return malformed("no central directory at offset " + std::to_string(record.directory_offset));
  return record;
}

// The end record nearest the end of the bytes whose comment fits and whose directory checks out.
// A comment may itself hold the signature: such a candidate is passed over when it does not
// check out, and the error of the nearest candidate is reported when none does.
Result<EndRecord> find_end_record(std::string_view bytes) {
  const std::uint64_t size = bytes.size();
  if (size < kEndRecordSize) return malformed("it is too short to hold an end of central directory record");
  const std::uint64_t last = size - kEndRecordSize;
  const std::uint64_t first = size > kEndRecordSearchSpan ? size - kEndRecordSearchSpan : 0;
  std::optional<ZembraError> nearest_error;
  for (std::uint64_t at = last + 1; at-- > first;) {
    if (read_u32le(bytes, at) != kEndSignature) continue;
    if (at + kEndRecordSize + read_u16le(bytes, at + 20) > size) continue;
    auto record = read_end_record(bytes, at);
    if (record.ok()) return record;
    if (!nearest_error) nearest_error = std::move(record).error();
  }
  if (nearest_error) return std::move(*nearest_error);
  return malformed("no end of central directory record in its last 65,557 bytes");
}

// Reads the central record at `at` into `entry`; returns the size of the record.
Result<std::uint64_t> read_central_record(std::string_view bytes, std::uint64_t at, std::uint64_t end,
                                          CentralEntry& entry) {
  const std::string where = "central directory record " + std::to_string(entry.index);
  if (!fits(at, kCentralHeaderSize, end) || read_u32le(bytes, at) != kCentralSignature)
    return malformed(where + " is missing or truncated");
  const std::uint64_t name_length = read_u16le(bytes, at + 28);
  const std::uint64_t extra_length = read_u16le(bytes, at + 30);
  const std::uint64_t comment_length = read_u16le(bytes, at + 32);
  const std::uint64_t total = kCentralHeaderSize + name_length + extra_length + comment_length;
  if (!fits(at, total, end)) return malformed(where + " runs past the end of the central directory");

  entry.version_made_by = read_u16le(bytes, at + 4);
  entry.version_needed = read_u16le(bytes, at + 6);
  entry.flags = read_u16le(bytes, at + 8);
  entry.method = read_u16le(bytes, at + 10);
  entry.crc32 = read_u32le(bytes, at + 16);
  entry.compressed_size = read_u32le(bytes, at + 20);
  entry.uncompressed_size = read_u32le(bytes, at + 24);
  entry.external_attributes = read_u32le(bytes, at + 38);
  entry.local_header_offset = read_u32le(bytes, at + 42);
  entry.raw_name.assign(bytes.substr(at + kCentralHeaderSize, name_length));
  const std::string_view extra = bytes.substr(at + kCentralHeaderSize + name_length, extra_length);

  const bool big_uncompressed = entry.uncompressed_size == 0xFFFFFFFFu;
  const bool big_compressed = entry.compressed_size == 0xFFFFFFFFu;
  const bool big_offset = entry.local_header_offset == 0xFFFFFFFFu;
  if (big_uncompressed || big_compressed || big_offset) {
    entry.zip64 = true;
    if (!apply_zip64_extra(extra, {big_uncompressed ? &entry.uncompressed_size : nullptr,
                                   big_compressed ? &entry.compressed_size : nullptr,
                                   big_offset ? &entry.local_header_offset : nullptr}))
      entry.problem = "its ZIP64 extra field is missing or too short";
  }
  return total;
}

// Finds the entry's local header and checks it against the central record.
void resolve_local_header(std::string_view bytes, std::uint64_t data_limit, CentralEntry& entry) {
  const std::uint64_t at = entry.local_header_offset;
  if (!fits(at, kLocalHeaderSize, bytes.size())) {
    entry.problem = "its local header lies outside the archive";
    return;
  }
  if (read_u32le(bytes, at) != kLocalSignature) {
    entry.problem = "no local header at offset " + std::to_string(at);
    return;
  }
  const std::uint16_t flags = read_u16le(bytes, at + 6);
  const std::uint16_t method = read_u16le(bytes, at + 8);
  const std::uint32_t crc = read_u32le(bytes, at + 14);
  std::uint64_t compressed = read_u32le(bytes, at + 18);
  std::uint64_t uncompressed = read_u32le(bytes, at + 22);
  const std::uint64_t name_length = read_u16le(bytes, at + 26);
  const std::uint64_t extra_length = read_u16le(bytes, at + 28);
  if (!fits(at + kLocalHeaderSize, name_length + extra_length, bytes.size())) {
    entry.problem = "its local header runs past the end of the archive";
    return;
  }
  if (bytes.substr(at + kLocalHeaderSize, name_length) != entry.raw_name) {
    entry.problem = "its local header names a different entry than the central directory";
    return;
  }
  if (method != entry.method) {
    entry.problem = "its local header gives compression method " + std::to_string(method) +
                    ", the central directory " + std::to_string(entry.method);
    return;
  }
  if ((flags & 0x0001) != (entry.flags & 0x0001)) {
    entry.problem = "its local header and the central directory disagree on encryption";
    return;
  }
  const std::string_view extra = bytes.substr(at + kLocalHeaderSize + name_length, extra_length);
  if (compressed == 0xFFFFFFFFu || uncompressed == 0xFFFFFFFFu) {
    // A local ZIP64 field carries both sizes, uncompressed first.
    if (!apply_zip64_extra(extra, {&uncompressed, &compressed, nullptr})) {
      entry.problem = "its local ZIP64 extra field is missing or too short";
      return;
    }
  }
  // Without a data descriptor the local header carries the real sizes and CRC; with one they
  // may be zero, and otherwise must still agree.
  const bool deferred = (flags & 0x0008) != 0;
  const bool all_zero = crc == 0 && compressed == 0 && uncompressed == 0;
  if (!(deferred && all_zero) &&
      (crc != entry.crc32 || compressed != entry.compressed_size || uncompressed != entry.uncompressed_size)) {
    entry.problem = "its local header gives other sizes or another CRC than the central directory";
    return;
  }
  entry.data_offset = at + kLocalHeaderSize + name_length + extra_length;
  if (!fits(entry.data_offset, entry.compressed_size, data_limit)) {
    entry.problem = "its data runs past the start of the central directory";
    return;
  }
  entry.data_end = entry.data_offset + entry.compressed_size;
  if (entry.method == kMethodStored && entry.compressed_size != entry.uncompressed_size) {
    entry.problem = "it is stored uncompressed but declares different compressed and uncompressed sizes";
    return;
  }
  entry.local_header_ok = true;
}

// Marks every entry whose local-file range (header and data) overlaps another entry's.
void mark_overlaps(std::vector<CentralEntry>& entries) {
  std::vector<std::size_t> order;
  order.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].local_header_ok) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].local_header_offset < entries[b].local_header_offset ||
           (entries[a].local_header_offset == entries[b].local_header_offset && a < b);
  });
  std::size_t reach = SIZE_MAX;  // the entry whose range ends furthest so far
  for (std::size_t i : order) {
    if (reach != SIZE_MAX && entries[i].local_header_offset < entries[reach].data_end) {
      for (auto [self, other] : {std::pair{i, reach}, std::pair{reach, i}}) {
        CentralEntry& entry = entries[self];
        if (entry.problem.empty())
          entry.problem = "its local header and data overlap those of entry " + std::to_string(other);
      }
    }
    if (reach == SIZE_MAX || entries[i].data_end > entries[reach].data_end) reach = i;
  }
}

}  // namespace

std::string unsupported_method_reason(std::uint16_t method) {
  switch (method) {
    case kMethodStored:
    case kMethodDeflate: return {};
    case 12: return "compression method 12 (bzip2) is not supported";
    case 14: return "compression method 14 (LZMA) is not supported";
    default: return "compression method " + std::to_string(method) + " is not supported";
  }
}

std::string unsafe_name_reason(std::string_view name) {
  auto unsafe = [](std::string_view text) { return "unsafe name (" + std::string(text) + ")"; };
  if (name.find('\0') != std::string_view::npos) return unsafe("path contains a NUL byte");
  if (name.find('\\') != std::string_view::npos) return unsafe("path contains a backslash");
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  if (drive || name.starts_with("//")) return unsafe("path carries a drive letter or UNC prefix");
  if (name.starts_with("/")) return unsafe("path is absolute");
  std::size_t depth = 0;
  bool parent_step = false;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view segment = name.substr(start, end - start);
    if (segment == "..") {
      if (depth == 0) return unsafe("escapes the package root");
      --depth;
      parent_step = true;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = end + 1;
  }
  if (parent_step) return unsafe("path has a \"..\" segment");
  return {};
}

Result<CentralDirectory> scan_central_directory(std::string_view bytes, IterationBudget& budget) {
  const EndRecord end = ZEMBRA_TRY(find_end_record(bytes));
  CentralDirectory directory;
  directory.directory_offset = end.directory_offset;
  directory.directory_size = end.directory_size;
  directory.zip64 = end.zip64;
  directory.entries.reserve(end.entries);  // bounded by the directory's size above

  const std::uint64_t directory_end = end.directory_offset + end.directory_size;
  std::uint64_t at = end.directory_offset;
  for (std::uint64_t i = 0; i < end.entries; ++i) {
    ZEMBRA_TRY_VOID(budget.charge());
    CentralEntry& entry = directory.entries.emplace_back();
    entry.index = i;
    at += ZEMBRA_TRY(read_central_record(bytes, at, directory_end, entry));
  }
  for (CentralEntry& entry : directory.entries) {
    ZEMBRA_TRY_VOID(budget.charge());
    if (entry.problem.empty()) resolve_local_header(bytes, end.directory_offset, entry);
  }
  mark_overlaps(directory.entries);
  for (CentralEntry& entry : directory.entries) {
    if (!entry.problem.empty()) continue;
    if (entry.is_encrypted()) {
      entry.problem = "the entry is encrypted";
    } else if (std::string reason = unsupported_method_reason(entry.method); !reason.empty()) {
      entry.problem = std::move(reason);
    } else if (std::string name = unsafe_name_reason(entry.raw_name); !name.empty()) {
      entry.problem = std::move(name);
    } else if (entry.is_symlink()) {
      entry.problem = "the entry is a symbolic link";
    }
  }
  return directory;
}

}  // namespace zembra::zip
