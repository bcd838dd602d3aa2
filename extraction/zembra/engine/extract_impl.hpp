#pragma once

// The per-input steps of Engine::extract.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/result.hpp"
#include "zembra/types/extract_input.hpp"
#include "zembra/types/extraction_result.hpp"

namespace zembra::engine {

using core::config::ExtractionConfig;

// Cancelled when the configuration's token is set.
Status ensure_not_cancelled(const ExtractionConfig& config);

// The input's own configuration: the per-input overrides applied, and a token attached when a
// time limit is set without one, so that the limit can always stop work still running.
ExtractionConfig resolve_input_config(const types::ExtractInput& input, const ExtractionConfig& config);

Result<types::ExtractionResult> extract_uncached(types::ExtractInput input, const ExtractionConfig& config);
Result<types::ExtractionResult> extract_one(types::ExtractInput input, const ExtractionConfig& config,
                                            std::uint64_t index);
Result<types::ExtractionResult> extract_bytes_input(types::ExtractInput input, const ExtractionConfig& config,
                                                    std::uint64_t index);
Result<types::ExtractionResult> extract_uri_input(types::ExtractInput input, const ExtractionConfig& config,
                                                  std::uint64_t index);

// Always the UnsupportedFormat error: the library fetches nothing over the network.
ZembraError extract_remote_uri(std::string_view uri);

// The local path of a "file://" URI, parsed by the URL Standard's rules for file URLs: the host
// must be absent, empty or "localhost" (any letter case); the path's segments are joined with "/"
// and their percent-escapes decoded. Errors: Validation "invalid file URI for extraction input:
// <reason>", UnsupportedFormat "unsupported non-local file URI host: <host>" and "unsupported file
// URI path: <uri>" (a path that would hold a NUL byte).
Result<std::filesystem::path> file_uri_to_path(std::string_view uri);

// The MIME type of a bytes input: its own, else that of its file name's extension, else that of
// its content's signature, else "application/octet-stream".
std::string resolve_bytes_mime_type(const types::ExtractInput& input);

// Writes "source_kind", "source_uri", "final_uri" and "source_index" into the document's
// metadata `additional` map, replacing entries of the same keys.
void annotate_source(types::ExtractedDocument& document, std::string_view kind, std::string_view source,
                     std::string_view final_source, std::uint64_t index);

}  // namespace zembra::engine
