#pragma once

// Writes small version-3 compound files byte by byte for the tests, with every structure at a
// known place so that a test can then break one: the FAT sectors first, then the DIFAT sectors,
// the directory, the miniFAT, the mini stream and the regular streams, each chain contiguous.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zembra::testing {

struct CfbNode {
  std::string path;  // "Sub/Stream"; a storage's path names it
  bool storage = false;
  std::string data;
};

struct CfbFile {
  std::string bytes;
  std::uint32_t difat_start = 0;
  std::uint32_t directory_start = 0;  // first directory sector
  std::uint32_t mini_fat_start = 0;
  std::map<std::string, std::uint32_t> ids;     // directory entry id by path ("" for the root)
  std::map<std::string, std::uint32_t> starts;  // first sector (or mini sector) by stream path

  static std::size_t sector_offset(std::uint32_t sector) { return (static_cast<std::size_t>(sector) + 1) * 512; }
  // Byte offset of the FAT entry of a sector (the FAT starts at sector 0 and is contiguous).
  static std::size_t fat_entry(std::uint32_t sector) { return 512 + static_cast<std::size_t>(sector) * 4; }
  std::size_t directory_entry(std::uint32_t id) const { return sector_offset(directory_start) + id * 128; }
  void put32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
};

inline CfbFile build_cfb(const std::vector<CfbNode>& nodes, std::uint32_t min_fat_sectors = 1) {
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  auto le32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto le16 = [](std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto sectors_for = [](std::size_t n, std::size_t unit) { return static_cast<std::uint32_t>((n + unit - 1) / unit); };
  CfbFile file;

  // Mini stream: every stream below 4,096 bytes, each padded to whole 64-byte mini sectors.
  std::string mini_stream;
  std::vector<std::uint32_t> mini_fat;
  std::vector<const CfbNode*> big;
  for (const CfbNode& node : nodes) {
    if (node.storage || node.data.empty()) continue;
    if (node.data.size() >= 4096) {
      big.push_back(&node);
      continue;
    }
    const std::uint32_t first = static_cast<std::uint32_t>(mini_fat.size());
    const std::uint32_t count = sectors_for(node.data.size(), 64);
    for (std::uint32_t i = 0; i < count; ++i) mini_fat.push_back(i + 1 == count ? kEnd : first + i + 1);
    file.starts[node.path] = first;
    mini_stream += node.data;
    mini_stream.resize(mini_fat.size() * 64, '\0');
  }

  const std::uint32_t entries = static_cast<std::uint32_t>(nodes.size() + 1);
  const std::uint32_t directory_sectors = sectors_for(entries, 4);
  const std::uint32_t mini_fat_sectors = sectors_for(mini_fat.size(), 128);
  const std::uint32_t mini_stream_sectors = sectors_for(mini_stream.size(), 512);
  std::uint32_t data_sectors = directory_sectors + mini_fat_sectors + mini_stream_sectors;
  for (const CfbNode* node : big) data_sectors += sectors_for(node->data.size(), 512);
  // FAT and DIFAT sectors need FAT entries of their own.
  std::uint32_t fat_sectors = min_fat_sectors, difat_sectors = 0;
  for (;;) {
    const std::uint32_t needed_difat = fat_sectors > 109 ? sectors_for(fat_sectors - 109, 127) : 0;
    const std::uint32_t needed_fat = std::max(min_fat_sectors, sectors_for(data_sectors + fat_sectors + needed_difat, 128));
    if (needed_fat == fat_sectors && needed_difat == difat_sectors) break;
    fat_sectors = needed_fat;
    difat_sectors = needed_difat;
  }

  std::vector<std::uint32_t> fat(fat_sectors * 128, kFree);
  std::uint32_t next = 0;
  auto run = [&](std::uint32_t count, std::uint32_t mark) {  // a contiguous chain, or marked sectors
    const std::uint32_t first = next;
    for (std::uint32_t i = 0; i < count; ++i, ++next) fat[next] = mark != 0 ? mark : (i + 1 == count ? kEnd : next + 1);
    return count == 0 ? kEnd : first;
  };
  run(fat_sectors, kFatSect);
  file.difat_start = run(difat_sectors, kDifSect);
  file.directory_start = run(directory_sectors, 0);
  file.mini_fat_start = run(mini_fat_sectors, 0);
  const std::uint32_t mini_stream_start = run(mini_stream_sectors, 0);
  for (const CfbNode* node : big) file.starts[node->path] = run(sectors_for(node->data.size(), 512), 0);
  std::vector<std::string> sectors(next, std::string(512, '\0'));

  for (std::uint32_t i = 0; i < fat_sectors; ++i) {
    std::string block;
    for (std::uint32_t j = 0; j < 128; ++j) le32(block, fat[i * 128 + j]);
    sectors[i] = block;
  }
  for (std::uint32_t d = 0; d < difat_sectors; ++d) {
    std::string block;
    for (std::uint32_t j = 0; j < 127; ++j) {
      const std::uint32_t index = 109 + d * 127 + j;
      le32(block, index < fat_sectors ? index : kFree);
    }
    le32(block, d + 1 == difat_sectors ? kEnd : file.difat_start + d + 1);
    sectors[file.difat_start + d] = block;
  }

  // Directory: the root, then the nodes in the given order. Each storage's children hang as a
  // chain of right siblings in sorted order (shorter names first, then by upper-case name).
  struct Dir {
    std::string name;
    std::uint8_t type;
    std::uint32_t left = kNone, right = kNone, child = kNone, start = kEnd;
    std::uint64_t size = 0;
  };
  std::vector<Dir> dirs{{"Root Entry", 5}};
  file.ids[""] = 0;
  std::map<std::string, std::vector<std::uint32_t>> children;
  for (const CfbNode& node : nodes) {
    const std::size_t slash = node.path.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : node.path.substr(0, slash);
    Dir dir{slash == std::string::npos ? node.path : node.path.substr(slash + 1), node.storage ? std::uint8_t{1} : std::uint8_t{2}};
    if (!node.storage && !node.data.empty()) dir.start = file.starts[node.path];
    dir.size = node.storage ? 0 : node.data.size();
    file.ids[node.path] = static_cast<std::uint32_t>(dirs.size());
    children[parent].push_back(static_cast<std::uint32_t>(dirs.size()));
    dirs.push_back(dir);
  }
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  };
  for (auto& [parent, ids] : children) {
    std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (dirs[a].name.size() != dirs[b].name.size()) return dirs[a].name.size() < dirs[b].name.size();
      return upper(dirs[a].name) < upper(dirs[b].name);
    });
    dirs[file.ids[parent]].child = ids.front();
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) dirs[ids[i]].right = ids[i + 1];
  }
  dirs[0].start = mini_stream_start;
  dirs[0].size = mini_stream.size();
  std::string directory;
  for (const Dir& dir : dirs) {
    std::string record;
    for (char c : dir.name) le16(record, static_cast<unsigned char>(c));
    record.resize(64, '\0');
    le16(record, static_cast<std::uint32_t>(dir.name.size() + 1) * 2);
    record.push_back(static_cast<char>(dir.type));
    record.push_back(1);  // black
    le32(record, dir.left);
    le32(record, dir.right);
    le32(record, dir.child);
    record.resize(116, '\0');
    le32(record, dir.start);
    le32(record, static_cast<std::uint32_t>(dir.size));
    le32(record, 0);
    directory += record;
  }
  directory.resize(directory_sectors * 512, '\0');
  for (std::uint32_t i = 0; i < directory_sectors; ++i) sectors[file.directory_start + i] = directory.substr(i * 512, 512);
  std::string mini_table;
  for (std::uint32_t v : mini_fat) le32(mini_table, v);
  mini_table.resize(mini_fat_sectors * 512, '\xFF');
  for (std::uint32_t i = 0; i < mini_fat_sectors; ++i) sectors[file.mini_fat_start + i] = mini_table.substr(i * 512, 512);
  mini_stream.resize(mini_stream_sectors * 512, '\0');
  for (std::uint32_t i = 0; i < mini_stream_sectors; ++i) sectors[mini_stream_start + i] = mini_stream.substr(i * 512, 512);
  for (const CfbNode* node : big) {
    std::string data = node->data;
    data.resize(sectors_for(data.size(), 512) * 512, '\0');
    for (std::size_t i = 0; i * 512 < data.size(); ++i) sectors[file.starts[node->path] + i] = data.substr(i * 512, 512);
  }

  std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  header.resize(24, '\0');
  le16(header, 0x3E);
  le16(header, 3);
  le16(header, 0xFFFE);
  le16(header, 9);
  le16(header, 6);
  header.resize(44, '\0');
  le32(header, fat_sectors);
  le32(header, file.directory_start);
  le32(header, 0);
  le32(header, 4096);
  le32(header, mini_fat_sectors ? file.mini_fat_start : kEnd);
  le32(header, mini_fat_sectors);
  le32(header, difat_sectors ? file.difat_start : kEnd);
  le32(header, difat_sectors);
  for (std::uint32_t i = 0; i < 109; ++i) le32(header, i < fat_sectors ? i : kFree);
  file.bytes = header;
  for (const std::string& sector : sectors) file.bytes += sector;
  return file;
}

}  // namespace zembra::testing
