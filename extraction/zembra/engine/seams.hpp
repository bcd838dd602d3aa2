#pragma once

// The two interfaces a caller may replace on an engine: a content cache keyed by a digest of the
// input and its configuration (values are the batch result's JSON form), and a sink for coarse
// progress events. Both defaults do nothing. An engine used by several threads at once calls its
// seams from all of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zembra::engine {

class CacheBackend {
 public:
  virtual ~CacheBackend() = default;
  // The stored value, or nothing on a miss.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) = 0;
  // Stores a value; a store cannot report failure.
  virtual void put(std::string_view key, std::vector<std::uint8_t> value) = 0;
};

class NoopCache final : public CacheBackend {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view) override { return std::nullopt; }
  void put(std::string_view, std::vector<std::uint8_t>) override {}
};

// "extract_start" (progress 0.0), "extract_cache_hit" (1.0), "extract_error" (the error's display
// text as message), "extract_complete" (1.0).
struct ProgressEvent {
  std::string event;
  std::optional<double> progress;
  std::optional<std::string> message;

  bool operator==(const ProgressEvent&) const = default;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void emit(ProgressEvent event) = 0;
};

class NoopProgressSink final : public ProgressSink {
 public:
  void emit(ProgressEvent) override {}
};

}  // namespace zembra::engine
