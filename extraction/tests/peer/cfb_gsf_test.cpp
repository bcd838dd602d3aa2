// The compound-file reader against gsf (libgsf-bin) on the checked-in fixtures made by
// LibreOffice and gsf: the same storages and streams, with the same sizes and the same bytes.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zembra/cancellation.hpp"
#include "zembra/cfb/compound_file.hpp"

namespace zembra {
namespace {

namespace fs = std::filesystem;

// Runs a program and returns what it wrote to standard output; fails the test on a non-zero exit.
std::string run(const std::vector<std::string>& argv) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << " " << argv[1] << " failed";
  return out;
}

// "gsf dump" prints "offset | 16 hex bytes | text", with XX past the end.
std::string parse_dump(const std::string& dump) {
  std::string bytes;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(" | ");
    if (first == std::string::npos) continue;
    const std::size_t second = line.find(" | ", first + 3);
    std::istringstream hex(line.substr(first + 3, second - first - 3));
    std::string token;
    while (hex >> token)
      if (token != "XX") bytes.push_back(static_cast<char>(std::stoi(token, nullptr, 16)));
  }
  return bytes;
}

std::vector<fs::path> fixtures() {
  const char* root = std::getenv("ZEMBRA_SOURCE_DIR");
  std::vector<fs::path> out;
  for (const auto& file : fs::directory_iterator(fs::path(root ? root : ".") / "tests/fixtures/cfb"))
    out.push_back(file.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CompoundFilePeer, ListsAndBytesEqualGsf) {
  const std::vector<fs::path> files = fixtures();
  ASSERT_GE(files.size(), 4u);
  const std::regex row(R"(^([df])\s+(?:\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\s+)?(\d+) (.*)$)");
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IterationBudget budget(10'000'000);
    auto file = cfb::CompoundFile::open(bytes, budget);
    ASSERT_TRUE(file.ok()) << file.error().to_string();

    std::vector<std::string> ours;
    for (const cfb::DirectoryEntry& entry : file->entries()) {
      const bool stream = entry.type == cfb::EntryType::Stream;
      ours.push_back(std::string(stream ? "f " : "d ") + std::to_string(stream ? entry.size : 0) + " " +
                     (entry.type == cfb::EntryType::Root ? "*root*" : entry.path));
    }
    std::vector<std::string> theirs;
    std::istringstream listing(run({"gsf", "list", path.string()}));
    std::string line;
    std::getline(listing, line);  // "<file>:"
    while (std::getline(listing, line)) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, row)) << line;
      theirs.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str());
    }
    EXPECT_EQ(ours, theirs);

    for (const cfb::DirectoryEntry& entry : file->entries()) {
      if (entry.type != cfb::EntryType::Stream) continue;
      auto read = file->read(entry, budget);
      ASSERT_TRUE(read.ok()) << entry.path << ": " << read.error().to_string();
      const std::string dump = run({"gsf", "dump", path.string(), entry.path});
      EXPECT_EQ(*read, parse_dump(dump)) << entry.path;
    }
  }
}

}  // namespace
}  // namespace zembra
