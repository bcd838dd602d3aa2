// Our BLAKE3 against b3sum (Debian package b3sum) on the same files.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generated_bytes.hpp"
#include "zembra/hash/blake3.hpp"

namespace zembra::hash {
namespace {

namespace fs = std::filesystem;

class Blake3Peer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("b3sum --version >/dev/null 2>&1") != 0)
      GTEST_FAIL() << "b3sum is not installed (Debian package b3sum, tools/setup/packages.txt)";
    dir_ = fs::temp_directory_path() / ("zembra_b3sum_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  // b3sum's digest of every file in the folder, by file name.
  std::map<std::string, std::string> b3sum_folder() {
    const std::string command = "cd '" + dir_.string() + "' && b3sum --num-threads 1 -- *";
    std::map<std::string, std::string> digests;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return digests;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::istringstream fields(line);
      std::string hex, name;
      fields >> hex >> name;
      digests[name] = hex;
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return digests;
  }

  fs::path dir_;
};

TEST_F(Blake3Peer, EveryLengthFromZeroTo3073) {
  // Distinct content per length (not only prefixes of one pattern), from a small generator.
  std::uint32_t state = 0x9E3779B9u;
  std::map<std::string, std::vector<std::uint8_t>> inputs;
  for (std::size_t length = 0; length <= 3073; ++length) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    const std::string name = "len" + std::to_string(length);
    write(dir_ / name, bytes);
    inputs.emplace(name, std::move(bytes));
  }
  const auto expected = b3sum_folder();
  ASSERT_EQ(expected.size(), inputs.size());
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(expected.contains(name));
    EXPECT_EQ(to_hex(blake3(bytes)), expected.at(name));
    // Fed in two uneven halves, as a stream would.
    Blake3Hasher hasher;
    const std::size_t half = bytes.size() / 3;
    hasher.update(std::span<const std::uint8_t>(bytes.data(), half));
    hasher.update(std::span<const std::uint8_t>(bytes.data() + half, bytes.size() - half));
    EXPECT_EQ(to_hex(hasher.finalize()), expected.at(name));
  }
}

TEST_F(Blake3Peer, OneHundredMegabytes) {
  const std::vector<std::uint8_t> bytes = test_data::pseudo_random_bytes(100 * 1000 * 1000);
  write(dir_ / "big", bytes);
  const auto expected = b3sum_folder();
  ASSERT_TRUE(expected.contains("big"));
  EXPECT_EQ(to_hex(blake3(bytes)), expected.at("big"));
  auto from_file = blake3_file(dir_ / "big");
  ASSERT_TRUE(from_file.ok()) << from_file.error().to_string();
  EXPECT_EQ(to_hex(*from_file), expected.at("big"));
}

}  // namespace
}  // namespace zembra::hash
