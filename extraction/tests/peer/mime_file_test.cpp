// `file --mime-type` on the content-sniffing fixtures gives what the verdict table says it gives,
// so every row that disagrees with our verdict is a known, explained difference.

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/verdicts.hpp"

namespace zembra {
namespace {

std::string file_mime_type(const std::filesystem::path& path) {
  const std::string command = "file --mime-type -b '" + path.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(MimeFilePeer, FileSaysWhatTheTableRecords) {
  const auto rows = testing::load_mime_verdicts();
  ASSERT_GE(rows.size(), 30u);
  for (const auto& row : rows)
    EXPECT_EQ(file_mime_type(testing::mime_fixture_dir() / row.fixture), row.file_says) << row.fixture;
}

}  // namespace
}  // namespace zembra
