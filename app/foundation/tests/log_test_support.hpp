#pragma once

// A real diagnostic log in a fresh temporary folder for each test.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "app/foundation/logging.hpp"
#include "app/foundation/logging_testing.hpp"

namespace varnel::testing {

inline std::filesystem::path make_temp_folder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  const char* made = ::mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline const std::vector<std::string>& event_keys() {
  static const std::vector<std::string> keys = {"schemaVersion", "timestampMs", "level",   "target",
                                                "event",         "message",     "fields",  "application",
                                                "version",       "platform",    "sessionId", "thread"};
  return keys;
}

inline std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Resets the process log before and after each test and opens it in a temporary folder.
class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    logging::testing::reset();
    root_ = make_temp_folder("varnel-log");
  }
  void TearDown() override {
    logging::testing::reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  void open_log() { logging::initialize(root_); }
  std::filesystem::path log_path() const { return root_ / "diagnostics" / "varnel.jsonl"; }
  std::filesystem::path previous_path() const { return root_ / "diagnostics" / "varnel.previous.jsonl"; }

  // Every event in the current log file, each checked to be one strict JSON object per line.
  std::vector<json::Value> events() {
    EXPECT_TRUE(logging::flush(std::chrono::seconds(5)));
    std::vector<json::Value> out;
    for (const std::string& line : read_lines(log_path())) {
      auto parsed = json::parse_strict(line);
      EXPECT_TRUE(parsed.has_value()) << line;
      if (parsed) out.push_back(std::move(*parsed));
    }
    return out;
  }

  // The events with the given event code.
  std::vector<json::Value> events_named(const std::string& code) {
    std::vector<json::Value> out;
    for (auto& event : events()) {
      if (event.value("event", "") == code) out.push_back(std::move(event));
    }
    return out;
  }

  std::filesystem::path root_;
};

}  // namespace varnel::testing
