#pragma once

// One extraction input: bytes in memory, or a location (a local path or a "file://" URI), with an
// optional MIME type, the name of the file the bytes came from, and per-input settings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zembra/core/config/extraction_config.hpp"

namespace zembra::types {

struct ExtractInput {
  enum class Kind : std::uint8_t { Bytes, Uri };

  Kind kind = Kind::Bytes;
  std::optional<std::vector<std::uint8_t>> bytes;
  std::optional<std::string> uri;
  std::optional<std::string> mime_type;
  std::optional<std::string> filename;
  std::optional<core::config::FileExtractionConfig> overrides;

  static ExtractInput from_bytes(std::vector<std::uint8_t> bytes) {
    ExtractInput input;
    input.kind = Kind::Bytes;
    input.bytes = std::move(bytes);
    return input;
  }
  static ExtractInput from_uri(std::string uri) {
    ExtractInput input;
    input.kind = Kind::Uri;
    input.uri = std::move(uri);
    return input;
  }
};

}  // namespace zembra::types
