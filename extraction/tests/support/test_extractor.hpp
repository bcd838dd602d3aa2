#pragma once

// Extractors for the registry and engine tests: configurable names, MIME types and priorities,
// counters of what was called, and failures on request.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/log.hpp"
#include "zembra/plugins/plugin.hpp"
#include "zembra/types/extract_input.hpp"
#include "zembra/types/extracted_document.hpp"
#include "zembra/types/internal_document.hpp"

namespace zembra::testing {

class TestExtractor : public plugins::DocumentExtractor, public plugins::InternalDocumentExtractor {
 public:
  using Body = std::function<Result<types::InternalDocument>(std::span<const std::uint8_t>, std::string_view,
                                                             const core::config::ExtractionConfig&)>;

  TestExtractor(std::string name, std::vector<std::string> mime_types, std::int32_t priority = 50)
      : name_(std::move(name)), owned_types_(std::move(mime_types)), priority_(priority) {
    for (const std::string& type : owned_types_) types_.emplace_back(type);
  }

  std::string_view name() const override { return name_; }
  std::string version() const override { return "1.1.0"; }
  Status initialize() override {
    ++initialized;
    if (fail_initialize) return ZembraError::plugin("cannot start", name_);
    return {};
  }
  Status shutdown() override {
    ++shut_down;
    if (fail_shutdown) return ZembraError::plugin("cannot stop", name_);
    return {};
  }

  Result<types::ExtractedDocument> extract(types::ExtractInput, const core::config::ExtractionConfig&) const override {
    return ZembraError::other("the test extractor offers no public extraction");
  }
  Result<types::InternalDocument> extract_content(std::span<const std::uint8_t> content, std::string_view mime_type,
                                                  const core::config::ExtractionConfig& config) const override {
    ++extractions;
    if (body) return body(content, mime_type, config);
    types::InternalDocument document = types::InternalDocument::create("test");
    document.mime_type = std::string(mime_type);
    document.elements.push_back(types::InternalElement::make(
        types::ElementKind::of(types::ElementTag::Paragraph),
        std::string(reinterpret_cast<const char*>(content.data()), content.size())));
    return document;
  }
  std::span<const std::string_view> supported_mime_types() const override { return types_; }
  std::int32_t priority() const override { return priority_; }
  bool can_handle(const std::filesystem::path&, std::string_view) const override { return handles; }

  bool fail_initialize = false;
  bool fail_shutdown = false;
  bool handles = true;
  Body body;
  std::atomic<int> initialized{0};
  std::atomic<int> shut_down{0};
  mutable std::atomic<int> extractions{0};

 private:
  std::string name_;
  std::vector<std::string> owned_types_;
  std::vector<std::string_view> types_;
  std::int32_t priority_;
};

// Collects the library's log lines while alive.
class LogCapture {
 public:
  struct Line {
    log::Level level;
    std::string message;
  };
  LogCapture() {
    log::set_receiver([this](log::Level level, std::string_view message, const std::vector<log::Field>&) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, std::string(message)});
    });
  }
  ~LogCapture() { log::set_receiver({}); }

  std::vector<Line> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool has(log::Level level, std::string_view message) const {
    for (const Line& line : lines())
      if (line.level == level && line.message == message) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace zembra::testing
