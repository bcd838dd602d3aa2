#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cfb_writer.hpp"
#include "zembra/cancellation.hpp"
#include "zembra/cfb/compound_file.hpp"

namespace zembra {
namespace {

using cfb::CompoundFile;
using cfb::EntryType;
using testing::build_cfb;
using testing::CfbFile;
using testing::CfbNode;

std::string pattern(std::size_t length, char seed) {
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>(seed + i * 7 % 251);
  return out;
}

const std::vector<CfbNode> kTree = {
    {"WordDocument", false, pattern(9000, 'w')},
    {"\x01" "CompObj", false, pattern(100, 'c')},
    {"ObjectPool", true, ""},
    {"ObjectPool/_1234", true, ""},
    {"ObjectPool/_1234/Ole10Native", false, pattern(4096, 'o')},
    {"ObjectPool/_1234/Contents", false, pattern(64, 'x')},
    {"1Table", false, pattern(700, 't')},
    {"Empty", false, ""},
};

// Paths and stream bytes of a file, in the reader's order.
std::vector<std::string> listing(const CompoundFile& file) {
  std::vector<std::string> out;
  IterationBudget budget(1'000'000);
  for (const cfb::DirectoryEntry& entry : file.entries()) {
    std::string line = (entry.type == EntryType::Stream ? "f " : "d ") + entry.path;
    if (entry.type == EntryType::Stream) {
      auto bytes = file.read(entry, budget);
      line += bytes.ok() ? " " + std::to_string(bytes->size()) : " " + bytes.error().to_string();
    }
    out.push_back(line);
  }
  return out;
}

TEST(CompoundFile, ListsTheTreeAndReadsMiniAndRegularStreams) {
  for (std::uint32_t fat_sectors : {1u, 120u}) {  // 120 FAT sectors need a DIFAT sector
    SCOPED_TRACE(fat_sectors);
    const CfbFile built = build_cfb(kTree, fat_sectors);
    IterationBudget budget(1'000'000);
    auto file = CompoundFile::open(built.bytes, budget);
    ASSERT_TRUE(file.ok()) << file.error().to_string();
    EXPECT_EQ(file->major_version(), 3);
    const std::vector<std::string> expected = {
        "d ",
        "f Empty 0",
        "f 1Table 700",
        "f \x01" "CompObj 100",
        "d ObjectPool",
        "d ObjectPool/_1234",
        "f ObjectPool/_1234/Contents 64",
        "f ObjectPool/_1234/Ole10Native 4096",
        "f WordDocument 9000",
    };
    EXPECT_EQ(listing(*file), expected);
    for (const CfbNode& node : kTree) {
      if (node.storage) continue;
      auto bytes = file->read_stream(node.path, budget);
      ASSERT_TRUE(bytes.ok()) << node.path << ": " << bytes.error().to_string();
      EXPECT_EQ(*bytes, node.data) << node.path;
    }
    EXPECT_EQ(*file->read_stream("objectpool/_1234/CONTENTS", budget), pattern(64, 'x'));
    EXPECT_EQ(file->find("ObjectPool")->type, EntryType::Storage);
    EXPECT_EQ(file->find("ObjectPool/_1234/Contents")->parent, built.ids.at("ObjectPool/_1234"));
    EXPECT_EQ(file->find("Missing"), nullptr);
    EXPECT_EQ(file->read_stream("Missing", budget).error().to_string(),
              "Parsing error: Compound file has no stream named \"Missing\"");
    EXPECT_EQ(file->read_stream("ObjectPool", budget).error().to_string(),
              "Parsing error: Compound file has no stream named \"ObjectPool\"");
    EXPECT_FALSE(file->is_encrypted_package());
    EXPECT_TRUE(file->refuse_encrypted_package().ok());
  }
}

TEST(CompoundFile, TellsAnEncryptedPackage) {
  const CfbFile built = build_cfb({{"EncryptionInfo", false, pattern(200, 'i')},
                                   {"EncryptedPackage", false, pattern(5000, 'p')}});
  IterationBudget budget(1'000'000);
  auto file = CompoundFile::open(built.bytes, budget);
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(file->is_encrypted_package());
  const Status refused = file->refuse_encrypted_package();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::Parsing);
  EXPECT_NE(refused.error().to_string().find("encrypted"), std::string::npos);
}

// Broken files: each fails with a parsing error naming the fault, at open or at the read of the
// stream concerned, and never reads outside the bytes or runs on forever.
TEST(CompoundFile, FailsCleanlyOnBrokenStructures) {
  const CfbFile base = build_cfb(kTree);
  const std::uint32_t word = base.starts.at("WordDocument");
  struct Row {
    const char* what;
    std::function<void(CfbFile&)> damage;
    std::string expected;  // the display text of the first failure, at open or while listing
  };
  const std::vector<Row> rows = {
      {"cyclic FAT",
       [&](CfbFile& f) { f.put32(CfbFile::fat_entry(word + 3), word + 1); },
       "Parsing error: Compound file is malformed: the stream \"WordDocument\" chain runs in a cycle at sector " +
           std::to_string(word + 1)},
      {"cyclic directory chain",
       [&](CfbFile& f) { f.put32(CfbFile::fat_entry(f.directory_start + 2), f.directory_start); },
       "Parsing error: Compound file is malformed: the directory chain runs in a cycle at sector " +
           std::to_string(base.directory_start)},
      {"stream sector out of range",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("WordDocument")) + 116, 4000); },
       "Parsing error: Compound file is malformed: the stream \"WordDocument\" chain reaches sector 4000, which is "
       "out of range"},
      {"FAT sector out of range",
       [](CfbFile& f) { f.put32(76, 77777); },
       "Parsing error: Compound file is malformed: FAT sector 77777 is out of range"},
      {"directory loop",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("ObjectPool/_1234")) + 76, f.ids.at("ObjectPool")); },
       "Parsing error: Compound file is malformed: the directory tree loops back to entry " +
           std::to_string(base.ids.at("ObjectPool"))},
      {"sibling loop",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("WordDocument")) + 68, f.ids.at("1Table")); },
       "Parsing error: Compound file is malformed: the directory tree loops back to entry " +
           std::to_string(base.ids.at("1Table"))},
      {"directory link out of range",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("Empty")) + 68, 500); },
       "Parsing error: Compound file is malformed: directory entry 500 is out of range"},
      {"oversize stream",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("WordDocument")) + 120, 0x7FFFFFFF); },
       "Parsing error: Compound file is malformed: stream \"WordDocument\" declares 2147483647 bytes, more than the "
       "file holds"},
      {"stream longer than its chain",
       [&](CfbFile& f) { f.put32(CfbFile::fat_entry(word + 4), 0xFFFFFFFE); },
       "Parsing error: Compound file is malformed: the chain of stream \"WordDocument\" ends before its size"},
      {"mini stream larger than its chain",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("1Table")) + 120, 800); },
       "Parsing error: Compound file is malformed: the chain of stream \"1Table\" ends before its size"},
      {"mini sector out of range",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("1Table")) + 116, 90); },
       "Parsing error: Compound file is malformed: the stream \"1Table\" chain reaches sector 90, which is out of "
       "range"},
      {"root mini stream beyond the file",
       [&](CfbFile& f) { f.put32(f.directory_entry(0) + 120, 0x7FFFFFFF); },
       "Parsing error: Compound file is malformed: the mini stream declares 2147483647 bytes, more than the file "
       "holds"},
      {"too many FAT sectors declared",
       [](CfbFile& f) { f.put32(44, 0x10000000); },
       "Parsing error: Compound file is malformed: the header declares 268435456 FAT sectors, more than the file "
       "holds"},
      {"unused entry in the tree",
       [&](CfbFile& f) { f.bytes[f.directory_entry(f.ids.at("Empty")) + 66] = 0; },
       "Parsing error: Compound file is malformed: the directory tree reaches entry " +
           std::to_string(base.ids.at("Empty")) + ", which is not in use"},
      {"name length too long",
       [&](CfbFile& f) { f.put32(f.directory_entry(f.ids.at("Empty")) + 64, 0x0200FF); },
       "Parsing error: Compound file is malformed: directory entry " + std::to_string(base.ids.at("Empty")) +
           " has an invalid name length"},
      {"first entry not the root",
       [&](CfbFile& f) { f.bytes[f.directory_entry(0) + 66] = 1; },
       "Parsing error: Compound file is malformed: the first directory entry is not the root"},
      {"truncated in the last stream",
       [&](CfbFile& f) { f.bytes.resize(CfbFile::sector_offset(base.starts.at("ObjectPool/_1234/Ole10Native") + 7) + 100); },
       "Parsing error: Compound file is malformed: stream \"ObjectPool/_1234/Ole10Native\" runs past the end of the "
       "file"},
      {"version 4 with 512-byte sectors",
       [](CfbFile& f) { f.bytes[26] = 4; },
       "Parsing error: Compound file is malformed: version 4 with sector shift 9 is not supported"},
      {"no signature", [](CfbFile& f) { f.bytes[0] = 'P'; }, "Parsing error: Not a compound file: the signature is missing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CfbFile broken = base;
    row.damage(broken);
    IterationBudget budget(1'000'000);
    auto file = CompoundFile::open(broken.bytes, budget);
    std::string failure;
    if (!file.ok()) {
      failure = file.error().to_string();
    } else {
      for (const cfb::DirectoryEntry& entry : file->entries()) {
        if (entry.type != EntryType::Stream) continue;
        auto bytes = file->read(entry, budget);
        if (!bytes.ok()) {
          failure = bytes.error().to_string();
          break;
        }
      }
    }
    EXPECT_EQ(failure, row.expected);
  }

  // A DIFAT chain whose second sector leads back to the first before every FAT sector is listed.
  CfbFile difat = build_cfb(kTree, 400);
  difat.put32(CfbFile::sector_offset(difat.difat_start + 1) + 127 * 4, difat.difat_start);
  IterationBudget budget(1'000'000);
  EXPECT_EQ(CompoundFile::open(difat.bytes, budget).error().to_string(),
            "Parsing error: Compound file is malformed: the DIFAT chain runs in a cycle at sector " +
                std::to_string(difat.difat_start));
}

TEST(CompoundFile, ChargesItsLoopsToTheBudget) {
  const CfbFile built = build_cfb(kTree);
  IterationBudget small(10);
  EXPECT_EQ(CompoundFile::open(built.bytes, small).error().kind(), ErrorKind::Security);
  CancellationToken token;
  token.cancel();
  // A long read polls the token.
  const CfbFile large = build_cfb({{"Big", false, std::string(8 << 20, 'b')}});
  IterationBudget reading(1'000'000, token);
  auto opened = CompoundFile::open(large.bytes, reading);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened->read_stream("Big", reading).error().kind(), ErrorKind::Cancelled);
}

}  // namespace
}  // namespace zembra
