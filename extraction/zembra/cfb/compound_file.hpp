#pragma once

// A reader of OLE compound files (structured storage: Word, Excel and PowerPoint 97-2003 files,
// and the container of encrypted OOXML packages) over bytes in memory. It reads the header, the
// DIFAT, FAT and miniFAT, walks the directory tree and reads a stream whole by its path.
//
// Every step treats the file as hostile: sector numbers are range-checked, chains that revisit a
// sector are cycles, a directory tree that reaches an entry twice is a loop, and a stream may not
// claim more bytes than the file holds. Loops charge the caller's IterationBudget, which also
// polls cancellation.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/cancellation.hpp"
#include "zembra/result.hpp"

namespace zembra::cfb {

enum class EntryType : std::uint8_t { Storage = 1, Stream = 2, Root = 5 };

struct DirectoryEntry {
  std::uint32_t id = 0;  // position in the directory
  std::string name;      // decoded from UTF-16LE; control characters such as "\x05" are kept
  std::string path;      // "/"-separated names from below the root; empty for the root
  EntryType type = EntryType::Stream;
  std::uint32_t start_sector = 0;
  std::uint64_t size = 0;
  std::uint32_t parent = 0;  // id of the storage that holds it (the root holds itself)
};

class CompoundFile {
 public:
  // Reads the file's structure; `bytes` must outlive the object.
  static Result<CompoundFile> open(std::string_view bytes, IterationBudget& budget);
  static Result<CompoundFile> open(std::string&& bytes, IterationBudget& budget) = delete;  // would dangle

  std::uint16_t major_version() const { return major_version_; }

  // The root first, then every storage and stream reachable from it in pre-order (a storage is
  // followed by its whole subtree), the children of each storage in the directory's own sorted
  // order.
  const std::vector<DirectoryEntry>& entries() const { return entries_; }

  // The entry at `path` ("WordDocument", "ObjectPool/_1234/Ole"); names compare ignoring ASCII
  // letter case, as compound files do. Null when there is none.
  const DirectoryEntry* find(std::string_view path) const;

  // The whole stream at `path`, or a parsing error when there is no such stream or its chain is
  // broken.
  Result<std::string> read_stream(std::string_view path, IterationBudget& budget) const;
  Result<std::string> read(const DirectoryEntry& stream, IterationBudget& budget) const;

  // An encrypted OOXML package is a compound file with an "EncryptedPackage" stream at its root.
  bool is_encrypted_package() const;
  // A parsing error whose text says the document is encrypted, when it is one; success otherwise.
  Status refuse_encrypted_package() const;

 private:
  CompoundFile() = default;

  Status read_fat(IterationBudget& budget);
  Status read_directory(IterationBudget& budget);
  Status walk_tree(const std::vector<DirectoryEntry>& raw, IterationBudget& budget);
  // The sectors of the chain starting at `start` in `table`, at most `max_sectors` of them (all up
  // to the end-of-chain mark when 0), each below `limit`.
  Result<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                           std::uint64_t limit, std::uint64_t max_sectors, std::string_view what,
                                           IterationBudget& budget) const;
  std::string_view sector(std::uint32_t index) const;

  std::string_view bytes_;
  std::uint16_t major_version_ = 3;
  std::uint32_t sector_size_ = 512;
  std::uint64_t sector_count_ = 0;  // sectors the file holds (a short last one included)
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<std::uint32_t> mini_stream_sectors_;  // the root's chain, holding the mini sectors
  std::uint64_t mini_stream_size_ = 0;
  std::vector<DirectoryEntry> entries_;
};

}  // namespace zembra::cfb
