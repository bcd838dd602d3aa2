#pragma once

// Byte and file extraction: settle the MIME type, make sure the built-in extractors are
// registered, pick the extractor, let it build an internal document, and hand that to the
// post-extraction pipeline. Everything blocks until it is done; cancellation and the time limit
// are one token (see zembra/cancellation.hpp), which long-running work polls.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/result.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::cache {
class GenericCache;
}

namespace zembra::core::extractor {

using config::ExtractionConfig;

// The deadline of one time-limited call: set on the configuration's token when the call starts,
// checked when the work returns.
class TimeLimit {
 public:
  // Starts the clock and sets the token's deadline `seconds` from now (none when that lies beyond
  // the clock's range).
  TimeLimit(const CancellationToken& token, std::uint64_t seconds);

  // After the work: when the deadline has passed, sets the token and gives the Timeout error
  // (elapsed and limit in milliseconds). The work's own result stands otherwise.
  std::optional<ZembraError> expired() const;

 private:
  CancellationToken token_;
  std::chrono::steady_clock::time_point start_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::uint64_t seconds_;
};

// Runs `work` with the configuration, under its `extraction_timeout_secs` when set: the work
// gets a configuration with a token (a copy with a new token when the caller's has none) whose
// deadline makes every later poll fail, and a deadline that passed before the work returned
// turns its result into Timeout.
template <class T>
Result<T> run_with_time_limit(const ExtractionConfig& config,
                              const std::function<Result<T>(const ExtractionConfig&)>& work) {
  if (!config.extraction_timeout_secs) return work(config);
  std::optional<ExtractionConfig> with_token;
  const ExtractionConfig* used = &config;
  if (!config.cancel_token) {
    with_token = config.clone();
    with_token->ensure_cancel_token();
    used = &*with_token;
  }
  const TimeLimit limit(*used->cancel_token, *used->extraction_timeout_secs);
  Result<T> result = work(*used);
  if (std::optional<ZembraError> timeout = limit.expired()) return std::move(*timeout);
  return result;
}

// An in-memory document. The MIME type is required; "application/octet-stream" (exactly) asks
// for it to be sniffed from the content, any other text is validated.
Result<types::ExtractedDocument> extract_bytes(std::span<const std::uint8_t> content, std::string_view mime_type,
                                               const ExtractionConfig& config);

// A file. Its MIME type is the given one (validated), else the one its extension and content give.
// No time limit of its own.
Result<types::ExtractedDocument> extract_file(const std::filesystem::path& path,
                                              std::optional<std::string_view> mime_type,
                                              const ExtractionConfig& config);

// A file without the result cache: the candidates of its MIME type are tried best first; one
// failing with a plug-in or unsupported-format error hands over to the next, and a document
// produced by a later candidate carries the "extractor-fallback" warning.
Result<types::ExtractedDocument> extract_file_uncached(const std::filesystem::path& path, std::string_view mime_type,
                                                       const ExtractionConfig& config);

// The process-wide on-disk result cache of file extractions. The library has no result cache
// yet, so this answers none and every file extraction runs uncached.
std::shared_ptr<cache::GenericCache> get_extraction_cache();

// 32 lower-case hexadecimal digits naming the configuration and MIME type for the file cache.
// Settings of caching itself (use_cache, cache_namespace, cache_ttl_secs, the language-model
// response caches, the OCR engine's own cache switch) do not change it; source_name and the OCR
// language data do.
std::string hash_extraction_config(const ExtractionConfig& config, std::string_view mime_type);

// What a text extractor does with a file's bytes.
using ContentExtraction = std::function<Result<types::InternalDocument>(
    std::span<const std::uint8_t> content, std::string_view mime_type, const ExtractionConfig& config)>;

// The file entry of text formats whose images are references to files beside the document: the
// file is read whole, extracted, and its image references resolved against its folder.
Result<types::InternalDocument> extract_file_with_image_resolution(const ContentExtraction& extract,
                                                                   const std::filesystem::path& path,
                                                                   std::string_view mime_type,
                                                                   const ExtractionConfig& config);

// When the configuration asks for images (images.extract_images, captioning or qr_codes), adds an
// image for each image link of the document that names a relative path inside `base_folder`: a
// regular file of at most 50 MiB with a known image extension, which after resolving links still
// lies inside the folder. Links that do not qualify are skipped silently and stay as they are.
void resolve_image_uris(types::InternalDocument& document, const std::filesystem::path& base_folder,
                        const ExtractionConfig& config);

// The largest image file resolve_image_uris reads.
inline constexpr std::uint64_t kMaxReferencedImageBytes = 52'428'800;

}  // namespace zembra::core::extractor
