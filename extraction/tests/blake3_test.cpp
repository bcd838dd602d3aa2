#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zembra/hash/blake3.hpp"

namespace zembra::hash {
namespace {

// The input of BLAKE3's own test vectors: byte i is i mod 251.
std::vector<std::uint8_t> pattern(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

// Digests printed by b3sum 1.2.0 for the pattern, around the block (64) and chunk (1024) edges.
struct Golden {
  std::size_t length;
  const char* hex;
};
constexpr Golden kGolden[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {63, "e9bc37a594daad83be9470df7f7b3798297c3d834ce80ba85d6e207627b7db7b"},
    {64, "4eed7141ea4a5cd4b788606bd23f46e212af9cacebacdc7d1f4c6dc7f2511b98"},
    {65, "de1e5fa0be70df6d2be8fffd0e99ceaa8eb6e8c93a63f2d8d1c30ecb6b263dee"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
    {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
    {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
};

TEST(Blake3, OneShotDigestsEqualB3sum) {
  for (const Golden& golden : kGolden) {
    SCOPED_TRACE(golden.length);
    EXPECT_EQ(to_hex(blake3(pattern(golden.length))), golden.hex);
  }
  EXPECT_EQ(to_hex(blake3(std::string_view("abc"))),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3, IncrementalHashingIsIndependentOfHowTheInputIsCut) {
  const std::vector<std::uint8_t> input = pattern(102400);
  // Piece sizes that straddle blocks, chunks and the SIMD batches of several chunks.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{1000}, std::size_t{1025},
                                  std::size_t{16384}, std::size_t{40000}}) {
    SCOPED_TRACE(piece);
    Blake3Hasher hasher;
    for (std::size_t offset = 0; offset < input.size(); offset += piece) {
      const std::size_t n = std::min(piece, input.size() - offset);
      hasher.update(std::span<const std::uint8_t>(input.data() + offset, n));
    }
    EXPECT_EQ(to_hex(hasher.finalize()), kGolden[12].hex);
  }
}

TEST(Blake3, FinalizeKeepsTheStateAndCopiesAndResetAreIndependent) {
  const std::vector<std::uint8_t> input = pattern(2049);
  Blake3Hasher hasher;
  hasher.update(std::span<const std::uint8_t>(input.data(), 1024));
  const Blake3Hasher at_one_chunk = hasher;
  EXPECT_EQ(to_hex(hasher.finalize()), kGolden[6].hex);  // 1024 bytes
  hasher.update(std::span<const std::uint8_t>(input.data() + 1024, 1025));
  EXPECT_EQ(to_hex(hasher.finalize()), kGolden[9].hex);  // 2049 bytes, after finalizing once
  EXPECT_EQ(to_hex(at_one_chunk.finalize()), kGolden[6].hex);
  hasher.reset();
  EXPECT_EQ(to_hex(hasher.finalize()), kGolden[0].hex);
}

TEST(Blake3, ExtendedOutputStartsWithTheDigest) {
  // b3sum --length 100 of the 1025-byte pattern.
  const std::string expected =
      "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444f4c4a22b4b399155358a994e52bf255de6"
      "0035742ec71bd08ac275a1b51cc6bfe332b0ef84b409108cda080e6269ed4b3e2c3f7d722aa4cdc98d16deb554e5627be8"
      "f955";
  Blake3Hasher hasher;
  hasher.update(pattern(1025));
  std::vector<std::uint8_t> out(100);
  hasher.finalize(out);
  EXPECT_EQ(to_hex(out), expected);
}

TEST(Blake3, HexIsLowerCaseTwoDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(to_hex(bytes), "000fa0ff");
  EXPECT_EQ(to_hex({}), "");
}

class Blake3File : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("zembra_blake3_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(Blake3File, HashesTheWholeFileAcrossReadBlocks) {
  // Empty, and larger than one read block with a ragged end.
  EXPECT_EQ(to_hex(*blake3_file(write("empty", {}))), kGolden[0].hex);
  const std::vector<std::uint8_t> big = pattern(700'001);
  auto digest = blake3_file(write("big", big));
  ASSERT_TRUE(digest.ok()) << digest.error().to_string();
  EXPECT_EQ(*digest, blake3(big));
}

TEST_F(Blake3File, MissingFilesAndFoldersFailWithTheIoKind) {
  auto missing = blake3_file(dir_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "IO error: No such file or directory (os error 2)");
  auto folder = blake3_file(dir_);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind(), ErrorKind::Io);
  EXPECT_EQ(folder.error().to_string(), "IO error: Not a regular file: " + dir_.string());
}

}  // namespace
}  // namespace zembra::hash
