#pragma once

// The checked-in verdict table of the content-sniffing fixtures (tests/fixtures/mime/verdicts.tsv):
// per fixture our verdict, that of `file --mime-type`, and why they differ when they do.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zembra::testing {

struct MimeVerdict {
  std::string fixture;
  std::string ours;  // "error" when the sniffer refuses
  std::string file_says;
  std::string why;
};

inline std::filesystem::path mime_fixture_dir() {
  const char* root = std::getenv("ZEMBRA_SOURCE_DIR");
  return std::filesystem::path(root ? root : ".") / "tests" / "fixtures" / "mime";
}

inline std::vector<MimeVerdict> load_mime_verdicts() {
  std::vector<MimeVerdict> rows;
  std::ifstream in(mime_fixture_dir() / "verdicts.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    cells.resize(4);
    rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return rows;
}

inline std::string read_fixture(const std::string& name) {
  std::ifstream in(mime_fixture_dir() / name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace zembra::testing
