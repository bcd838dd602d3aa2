#pragma once

// Temporary folders and diagnostic-log reading for the shell's tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/json.hpp"

namespace varnel::shell::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "varnel-shell") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = made ? std::filesystem::path(made) : std::filesystem::path();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The events of the diagnostic log under `root` whose "event" is `code`.
inline std::vector<json::Value> log_events(const std::filesystem::path& root, std::string_view code) {
  std::vector<json::Value> events;
  std::ifstream in(root / "diagnostics" / "varnel.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    auto event = json::parse_strict(line);
    if (event && event->value("event", "") == code) events.push_back(*event);
  }
  return events;
}

}  // namespace varnel::shell::testing
