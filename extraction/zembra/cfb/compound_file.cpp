#include "zembra/cfb/compound_file.hpp"

#include <algorithm>
#include <cstring>

#include "zembra/core/little_endian.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::cfb {
namespace {

constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirectoryEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

using core::read_u16le;
using core::read_u32le;

ZembraError malformed(const std::string& what) { return ZembraError::parsing("Compound file is malformed: " + what); }

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16le_to_utf8(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit = read_u16le(bytes, i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = read_u16le(bytes, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utils::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    utils::append_utf8(out, unit);
  }
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::string_view CompoundFile::sector(std::uint32_t index) const {
  const std::uint64_t at = (static_cast<std::uint64_t>(index) + 1) * sector_size_;
  return bytes_.substr(at, std::min<std::uint64_t>(sector_size_, bytes_.size() - at));
}

Result<std::vector<std::uint32_t>> CompoundFile::chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                                       std::uint64_t limit, std::uint64_t max_sectors,
                                                       std::string_view what, IterationBudget& budget) const {
  std::vector<std::uint32_t> sectors;
  std::vector<bool> seen(std::min<std::uint64_t>(table.size(), limit), false);
  std::uint32_t current = start;
  while (current != kEndOfChain && (max_sectors == 0 || sectors.size() < max_sectors)) {
    ZEMBRA_TRY_VOID(budget.charge());
    if (current > kMaxRegularSector || current >= seen.size())
      return malformed("the " + std::string(what) + " chain reaches sector " + std::to_string(current) +
                       ", which is out of range");
    if (seen[current])
      return malformed("the " + std::string(what) + " chain runs in a cycle at sector " + std::to_string(current));
    seen[current] = true;
    sectors.push_back(current);
    current = table[current];
  }
  return sectors;
}

Result<CompoundFile> CompoundFile::open(std::string_view bytes, IterationBudget& budget) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
    return ZembraError::parsing("Not a compound file: the signature is missing");
  CompoundFile file;
  file.bytes_ = bytes;
  file.major_version_ = read_u16le(bytes, 26);
  const std::uint16_t shift = read_u16le(bytes, 30);
  if (read_u16le(bytes, 28) != 0xFFFE) return malformed("the byte order mark is not little-endian");
  if (!((file.major_version_ == 3 && shift == 9) || (file.major_version_ == 4 && shift == 12)))
    return malformed("version " + std::to_string(file.major_version_) + " with sector shift " + std::to_string(shift) +
                     " is not supported");
  if (read_u16le(bytes, 32) != 6) return malformed("the mini sector size is not 64 bytes");
  if (read_u32le(bytes, 56) != kMiniStreamCutoff) return malformed("the mini stream cutoff is not 4096 bytes");
  file.sector_size_ = 1u << shift;
  if (bytes.size() <= file.sector_size_) return malformed("the file holds no sector after its header");
  file.sector_count_ = (bytes.size() - file.sector_size_ + file.sector_size_ - 1) / file.sector_size_;
  ZEMBRA_TRY_VOID(file.read_fat(budget));
  ZEMBRA_TRY_VOID(file.read_directory(budget));
  return file;
}

Status CompoundFile::read_fat(IterationBudget& budget) {
  const std::uint32_t fat_sectors = read_u32le(bytes_, 44);
  const std::uint32_t first_difat = read_u32le(bytes_, 68);
  const std::uint32_t difat_sectors = read_u32le(bytes_, 72);
  if (fat_sectors > sector_count_)
    return malformed("the header declares " + std::to_string(fat_sectors) + " FAT sectors, more than the file holds");
  if (difat_sectors > sector_count_)
    return malformed("the header declares " + std::to_string(difat_sectors) + " DIFAT sectors, more than the file holds");

  std::vector<std::uint32_t> fat_locations;
  fat_locations.reserve(fat_sectors);
  for (std::size_t i = 0; i < kHeaderDifatEntries && fat_locations.size() < fat_sectors; ++i)
    fat_locations.push_back(read_u32le(bytes_, 76 + 4 * i));
  // The rest of the list lives in the DIFAT chain: each of its sectors holds the numbers of FAT
  // sectors and, in its last slot, the next DIFAT sector.
  const std::uint32_t per_difat = sector_size_ / 4 - 1;
  std::vector<bool> seen(sector_count_, false);
  std::uint32_t difat = first_difat;
  std::uint32_t difat_read = 0;
  while (fat_locations.size() < fat_sectors) {
    ZEMBRA_TRY_VOID(budget.charge());
    if (difat > kMaxRegularSector || difat >= sector_count_ || difat_read >= difat_sectors)
      return malformed("the DIFAT chain ends or leaves the file before listing all " + std::to_string(fat_sectors) +
                       " FAT sectors");
    if (seen[difat]) return malformed("the DIFAT chain runs in a cycle at sector " + std::to_string(difat));
    seen[difat] = true;
    ++difat_read;
    const std::string_view block = sector(difat);
    if (block.size() < sector_size_) return malformed("DIFAT sector " + std::to_string(difat) + " is cut short");
    for (std::uint32_t i = 0; i < per_difat && fat_locations.size() < fat_sectors; ++i)
      fat_locations.push_back(read_u32le(block, 4 * i));
    difat = read_u32le(block, 4 * per_difat);
  }

  const std::uint32_t per_sector = sector_size_ / 4;
  fat_.reserve(static_cast<std::size_t>(fat_sectors) * per_sector);
  for (std::uint32_t location : fat_locations) {
    ZEMBRA_TRY_VOID(budget.charge());
    if (location > kMaxRegularSector || location >= sector_count_)
      return malformed("FAT sector " + std::to_string(location) + " is out of range");
    const std::string_view block = sector(location);
    if (block.size() < sector_size_) return malformed("FAT sector " + std::to_string(location) + " is cut short");
    for (std::uint32_t i = 0; i < per_sector; ++i) fat_.push_back(read_u32le(block, 4 * i));
  }
  return {};
}

Status CompoundFile::read_directory(IterationBudget& budget) {
  const std::vector<std::uint32_t> directory_sectors =
      ZEMBRA_TRY(chain(fat_, read_u32le(bytes_, 48), sector_count_, 0, "directory", budget));
  std::vector<DirectoryEntry> raw;
  const std::uint32_t per_sector = sector_size_ / kDirectoryEntrySize;
  raw.reserve(directory_sectors.size() * per_sector);
  std::vector<std::uint32_t> links;  // left, right and child of each entry
  links.reserve(raw.capacity() * 3);
  std::vector<bool> bad_name;  // reported only if the tree reaches the entry
  bad_name.reserve(raw.capacity());
  for (std::uint32_t index : directory_sectors) {
    const std::string_view block = sector(index);
    if (block.size() < sector_size_) return malformed("directory sector " + std::to_string(index) + " is cut short");
    for (std::uint32_t i = 0; i < per_sector; ++i) {
      ZEMBRA_TRY_VOID(budget.charge());
      const std::string_view record = block.substr(i * kDirectoryEntrySize, kDirectoryEntrySize);
      DirectoryEntry& entry = raw.emplace_back();
      entry.id = static_cast<std::uint32_t>(raw.size() - 1);
      const std::uint16_t name_length = read_u16le(record, 64);
      entry.type = static_cast<EntryType>(static_cast<std::uint8_t>(record[66]));
      bad_name.push_back(name_length > 64 || name_length % 2 != 0);
      if (!bad_name.back() && name_length >= 2)
        entry.name = utf16le_to_utf8(record.substr(0, name_length - 2));
      entry.start_sector = read_u32le(record, 116);
      entry.size = read_u32le(record, 120);
      // Version 3 files may leave garbage in the high half of the size; only version 4 uses it.
      if (major_version_ == 4) entry.size |= static_cast<std::uint64_t>(read_u32le(record, 124)) << 32;
      links.push_back(read_u32le(record, 68));
      links.push_back(read_u32le(record, 72));
      links.push_back(read_u32le(record, 76));
    }
  }
  if (raw.empty() || raw[0].type != EntryType::Root) return malformed("the first directory entry is not the root");

  // The mini stream is the root's own chain; the miniFAT maps the mini sectors inside it.
  const DirectoryEntry& root = raw[0];
  mini_stream_size_ = root.size;
  if (root.size > bytes_.size())
    return malformed("the mini stream declares " + std::to_string(root.size) + " bytes, more than the file holds");
  const std::uint64_t root_sectors = (root.size + sector_size_ - 1) / sector_size_;
  if (root_sectors > 0) {
    mini_stream_sectors_ = ZEMBRA_TRY(chain(fat_, root.start_sector, sector_count_, root_sectors, "mini stream", budget));
    if (mini_stream_sectors_.size() < root_sectors) return malformed("the mini stream's chain ends before its size");
  }
  const std::uint32_t mini_fat_sectors = read_u32le(bytes_, 64);
  if (mini_fat_sectors > 0) {
    const std::vector<std::uint32_t> sectors =
        ZEMBRA_TRY(chain(fat_, read_u32le(bytes_, 60), sector_count_, mini_fat_sectors, "miniFAT", budget));
    mini_fat_.reserve(sectors.size() * (sector_size_ / 4));
    for (std::uint32_t index : sectors) {
      const std::string_view block = sector(index);
      if (block.size() < sector_size_) return malformed("miniFAT sector " + std::to_string(index) + " is cut short");
      for (std::uint32_t i = 0; i < sector_size_ / 4; ++i) mini_fat_.push_back(read_u32le(block, 4 * i));
    }
  }

  // Walk the tree from the root: each storage's child is the top of a binary tree of its
  // children, linked by left and right. No entry may be reached twice.
  std::vector<bool> reached(raw.size(), false);
  reached[0] = true;
  entries_.push_back(raw[0]);
  entries_.back().parent = 0;
  // Children of one storage in sibling order, by an in-order walk.
  auto children = [&](std::uint32_t storage) -> Result<std::vector<std::uint32_t>> {
    std::vector<std::uint32_t> ordered;
    std::vector<std::uint32_t> stack;
    std::uint32_t current = links[storage * 3 + 2];
    while (current != kNoStream || !stack.empty()) {
      while (current != kNoStream) {
        ZEMBRA_TRY_VOID(budget.charge());
        if (current >= raw.size())
          return malformed("directory entry " + std::to_string(current) + " is out of range");
        if (reached[current])
          return malformed("the directory tree loops back to entry " + std::to_string(current));
        reached[current] = true;
        const EntryType type = raw[current].type;
        if (type != EntryType::Storage && type != EntryType::Stream)
          return malformed("the directory tree reaches entry " + std::to_string(current) + ", which is not in use");
        if (bad_name[current])
          return malformed("directory entry " + std::to_string(current) + " has an invalid name length");
        stack.push_back(current);
        current = links[current * 3];
      }
      current = stack.back();
      stack.pop_back();
      ordered.push_back(current);
      current = links[current * 3 + 1];
    }
    return ordered;
  };
  // Pre-order: each storage is followed by its whole subtree.
  struct Level {
    std::vector<std::uint32_t> children;
    std::size_t next;
    std::string path;
    std::uint32_t storage;
  };
  std::vector<Level> levels;
  levels.push_back({ZEMBRA_TRY(children(0)), 0, "", 0});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.children.size()) {
      levels.pop_back();
      continue;
    }
    DirectoryEntry entry = raw[level.children[level.next++]];
    entry.parent = level.storage;
    entry.path = level.path.empty() ? entry.name : level.path + "/" + entry.name;
    entries_.push_back(std::move(entry));
    const DirectoryEntry& added = entries_.back();
    if (added.type == EntryType::Storage) levels.push_back({ZEMBRA_TRY(children(added.id)), 0, added.path, added.id});
  }
  return {};
}

const DirectoryEntry* CompoundFile::find(std::string_view path) const {
  for (const DirectoryEntry& entry : entries_)
    if (entry.type != EntryType::Root) {
      // Compare segment by segment so that case folding never crosses a "/".
      std::string_view a = entry.path;
      std::string_view b = path;
      bool equal = true;
      while (equal) {
        const std::size_t sa = a.find('/');
        const std::size_t sb = b.find('/');
        equal = same_name(a.substr(0, sa), b.substr(0, sb)) && ((sa == a.npos) == (sb == b.npos));
        if (sa == a.npos || sb == b.npos) break;
        a.remove_prefix(sa + 1);
        b.remove_prefix(sb + 1);
      }
      if (equal) return &entry;
    }
  return nullptr;
}

Result<std::string> CompoundFile::read_stream(std::string_view path, IterationBudget& budget) const {
  const DirectoryEntry* entry = find(path);
  if (!entry || entry->type != EntryType::Stream)
    return ZembraError::parsing("Compound file has no stream named \"" + std::string(path) + "\"");
  return read(*entry, budget);
}

Result<std::string> CompoundFile::read(const DirectoryEntry& stream, IterationBudget& budget) const {
  const std::string what = "stream \"" + stream.path + "\"";
  if (stream.type != EntryType::Stream) return ZembraError::parsing("Compound file entry \"" + stream.path + "\" is not a stream");
  if (stream.size > bytes_.size())
    return malformed(what + " declares " + std::to_string(stream.size) + " bytes, more than the file holds");
  std::string out;
  if (stream.size == 0) return out;
  out.reserve(stream.size);  // bounded by the file's own size above
  if (stream.size < kMiniStreamCutoff) {
    if (stream.size > mini_stream_size_)
      return malformed(what + " declares " + std::to_string(stream.size) + " bytes, more than the mini stream holds");
    const std::uint64_t count = (stream.size + kMiniSectorSize - 1) / kMiniSectorSize;
    const std::uint64_t mini_sectors = (mini_stream_size_ + kMiniSectorSize - 1) / kMiniSectorSize;
    const std::vector<std::uint32_t> sectors =
        ZEMBRA_TRY(chain(mini_fat_, stream.start_sector, mini_sectors, count, what, budget));
    if (sectors.size() < count) return malformed("the chain of " + what + " ends before its size");
    for (std::uint32_t mini : sectors) {
      const std::uint64_t at = static_cast<std::uint64_t>(mini) * kMiniSectorSize;
      const std::string_view block = sector(mini_stream_sectors_[at / sector_size_]);
      const std::uint64_t offset = at % sector_size_;
      const std::uint64_t take = std::min<std::uint64_t>(kMiniSectorSize, stream.size - out.size());
      if (offset + take > block.size()) return malformed("the mini stream is cut short");
      out.append(block.substr(offset, take));
    }
    return out;
  }
  const std::uint64_t count = (stream.size + sector_size_ - 1) / sector_size_;
  const std::vector<std::uint32_t> sectors = ZEMBRA_TRY(chain(fat_, stream.start_sector, sector_count_, count, what, budget));
  if (sectors.size() < count) return malformed("the chain of " + what + " ends before its size");
  for (std::uint32_t index : sectors) {
    const std::string_view block = sector(index);
    const std::uint64_t take = std::min<std::uint64_t>(sector_size_, stream.size - out.size());
    if (take > block.size()) return malformed(what + " runs past the end of the file");
    out.append(block.substr(0, take));
  }
  return out;
}

bool CompoundFile::is_encrypted_package() const {
  const DirectoryEntry* entry = find("EncryptedPackage");
  return entry && entry->type == EntryType::Stream;
}

Status CompoundFile::refuse_encrypted_package() const {
  if (is_encrypted_package())
    return ZembraError::parsing(
        "The document is encrypted: the compound file holds an EncryptedPackage stream, which cannot be read "
        "without its password");
  return {};
}

}  // namespace zembra::cfb
