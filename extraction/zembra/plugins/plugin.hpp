#pragma once

// The plug-in interfaces of the library. Every document format is handled by an extractor: an
// object that names itself, lists the MIME types it claims and states a priority (larger wins).
//
//   Plugin                     name, version, initialize, shutdown, description, author
//   DocumentExtractor          the public interface: an ExtractInput to an ExtractedDocument
//   InternalDocumentExtractor  the in-library interface: bytes or a file to an InternalDocument,
//                              which the post-extraction pipeline then finishes
//
// The built-in extractors implement both on one stateless object, with identical MIME lists,
// priorities and can_handle answers. Extractors are shared between threads and must be usable
// from several at once; every operation but initialize and shutdown is const. Operations block
// until they are done and report failure as values.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "zembra/result.hpp"

namespace zembra::core::config {
struct ExtractionConfig;
}
namespace zembra::types {
struct ExtractInput;
struct ExtractedDocument;
struct InternalDocument;
}  // namespace zembra::types

namespace zembra::plugins {

using core::config::ExtractionConfig;

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The unique plug-in name, the registry's key.
  virtual std::string_view name() const = 0;
  virtual std::string version() const = 0;
  virtual Status initialize() = 0;
  virtual Status shutdown() = 0;
  virtual std::string_view description() const { return {}; }
  virtual std::string_view author() const { return {}; }
};

class DocumentExtractor : public virtual Plugin {
 public:
  virtual Result<types::ExtractedDocument> extract(types::ExtractInput input, const ExtractionConfig& config) const = 0;
  // A fixed list, in the extractor's own order.
  virtual std::span<const std::string_view> supported_mime_types() const = 0;
  virtual std::int32_t priority() const = 0;
  virtual bool can_handle(const std::filesystem::path& path, std::string_view mime_type) const;
};

class InternalDocumentExtractor : public virtual Plugin {
 public:
  virtual Result<types::InternalDocument> extract_content(std::span<const std::uint8_t> content,
                                                          std::string_view mime_type,
                                                          const ExtractionConfig& config) const = 0;
  // By default the file is read whole (core::io::open_file_bytes) and handed to extract_content;
  // a failure to read it is returned as it is.
  virtual Result<types::InternalDocument> extract_path(const std::filesystem::path& path, std::string_view mime_type,
                                                       const ExtractionConfig& config) const;
  virtual std::span<const std::string_view> supported_mime_types() const = 0;
  virtual std::int32_t priority() const = 0;
  virtual bool can_handle(const std::filesystem::path& path, std::string_view mime_type) const;
};

}  // namespace zembra::plugins
