#include "zembra/engine/extract_impl.hpp"

#include "zembra/core/extractor.hpp"
#include "zembra/core/mime/mime.hpp"
#include "zembra/core/mime/signatures.hpp"
#include "zembra/utils/decode.hpp"

namespace zembra::engine {
namespace {

constexpr std::string_view kBytesSource = "<bytes>";

}  // namespace

Status ensure_not_cancelled(const ExtractionConfig& config) {
  if (config.cancel_token && config.cancel_token->is_cancelled()) return ZembraError::cancelled();
  return {};
}

ExtractionConfig resolve_input_config(const types::ExtractInput& input, const ExtractionConfig& config) {
  ExtractionConfig resolved = input.overrides ? config.with_file_overrides(*input.overrides) : config.clone();
  resolved.ensure_cancel_token();
  return resolved;
}

Result<types::ExtractionResult> extract_uncached(types::ExtractInput input, const ExtractionConfig& config) {
  return extract_one(std::move(input), config, 0);
}

Result<types::ExtractionResult> extract_one(types::ExtractInput input, const ExtractionConfig& config,
                                            std::uint64_t index) {
  const ExtractionConfig input_config = resolve_input_config(input, config);
  if (input.kind == types::ExtractInput::Kind::Uri) return extract_uri_input(std::move(input), input_config, index);
  return extract_bytes_input(std::move(input), input_config, index);
}

std::string resolve_bytes_mime_type(const types::ExtractInput& input) {
  if (input.mime_type) return *input.mime_type;
  if (input.filename)
    if (auto by_name = core::mime::detect_mime_type(*input.filename, false); by_name.ok()) return *by_name;
  if (input.bytes)
    if (const auto sniffed = core::mime::sniff_signature(*input.bytes)) return std::string(*sniffed);
  return std::string(core::mime::kOctetStream);
}

Result<types::ExtractionResult> extract_bytes_input(types::ExtractInput input, const ExtractionConfig& config,
                                                    std::uint64_t index) {
  if (!input.bytes) return ZembraError::validation("extract input kind 'bytes' requires the 'bytes' field");
  const std::string mime_type = resolve_bytes_mime_type(input);
  ExtractionConfig named = config.clone();
  named.source_name = input.filename;
  types::ExtractedDocument document = ZEMBRA_TRY(core::extractor::extract_bytes(*input.bytes, mime_type, named));
  const std::string_view source = input.filename ? std::string_view(*input.filename) : kBytesSource;
  annotate_source(document, "bytes", source, source, index);
  return types::ExtractionResult::single(std::move(document));
}

Result<types::ExtractionResult> extract_uri_input(types::ExtractInput input, const ExtractionConfig& config,
                                                  std::uint64_t index) {
  if (!input.uri) return ZembraError::validation("extract input kind 'uri' requires the 'uri' field");
  const std::string& uri = *input.uri;
  if (uri.starts_with("http://") || uri.starts_with("https://")) return extract_remote_uri(uri);

  std::filesystem::path path;
  if (uri.find("://") != std::string::npos) {
    if (!uri.starts_with("file://"))
      return ZembraError::unsupported_format("unsupported URI scheme for extraction input: " + uri);
    if (!config.url.allow_local_file_inputs || !config.url.allow_file_uris)
      return ZembraError::validation("file:// URI inputs are disabled by configuration");
    path = ZEMBRA_TRY(file_uri_to_path(uri));
  } else {
    if (!config.url.allow_local_file_inputs)
      return ZembraError::validation("local filesystem path inputs are disabled by configuration");
    path = uri;
  }

  const std::optional<std::string_view> mime_type =
      input.mime_type ? std::optional<std::string_view>(*input.mime_type) : std::nullopt;
  types::ExtractedDocument document = ZEMBRA_TRY(core::extractor::run_with_time_limit<types::ExtractedDocument>(
      config, [&](const ExtractionConfig& limited) { return core::extractor::extract_file(path, mime_type, limited); }));
  annotate_source(document, "uri", uri, utils::decode_with_provenance(std::string_view(path.native())).text, index);
  return types::ExtractionResult::single(std::move(document));
}

ZembraError extract_remote_uri(std::string_view uri) {
  return ZembraError::unsupported_format("HTTP(S) URI extraction requires the 'url-ingestion' feature: " +
                                         std::string(uri));
}

void annotate_source(types::ExtractedDocument& document, std::string_view kind, std::string_view source,
                     std::string_view final_source, std::uint64_t index) {
  auto& additional = document.metadata.additional;
  additional.insert_or_assign(std::string("source_kind"), codec::JsonValue(std::string(kind)));
  additional.insert_or_assign(std::string("source_uri"), codec::JsonValue(std::string(source)));
  additional.insert_or_assign(std::string("final_uri"), codec::JsonValue(std::string(final_source)));
  additional.insert_or_assign(std::string("source_index"), codec::JsonValue(index));
}

}  // namespace zembra::engine
