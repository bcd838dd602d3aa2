#include "zembra/core/extractor.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <sys/stat.h>
#include <vector>

#include "zembra/codec/msgpack_writer.hpp"
#include "zembra/core/diagnostics.hpp"
#include "zembra/core/io.hpp"
#include "zembra/core/mime/content.hpp"
#include "zembra/core/mime/mime.hpp"
#include "zembra/core/pipeline.hpp"
#include "zembra/hash/blake3.hpp"
#include "zembra/log.hpp"
#include "zembra/plugins/registry.hpp"
#include "zembra/utils/decode.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::core::extractor {
namespace {

using Clock = std::chrono::steady_clock;

Status poll(const ExtractionConfig& config) {
  if (config.cancel_token && config.cancel_token->is_cancelled()) return ZembraError::cancelled();
  return {};
}

void clear_cache(config::llm::LlmConfig& llm) { llm.cache.reset(); }
void clear_cache(std::optional<config::llm::LlmConfig>& llm) {
  if (llm) llm->cache.reset();
}

// Language-model response caching never splits the file cache: every language-model setting of
// the configuration loses its cache setting.
void clear_llm_caches(ExtractionConfig& config) {
  if (config.ocr) {
    clear_cache(config.ocr->vlm_config);
    if (config.ocr->pipeline)
      for (auto& stage : config.ocr->pipeline->stages) clear_cache(stage.vlm_config);
  }
  if (config.chunking && config.chunking->embedding)
    if (auto* llm = std::get_if<config::EmbeddingModelType::Llm>(&config.chunking->embedding->model.choice))
      clear_cache(llm->llm);
  if (config.structured_extraction) clear_cache(config.structured_extraction->llm);
  if (config.ner) clear_cache(config.ner->llm);
  if (config.summarization) clear_cache(config.summarization->llm);
  if (config.translation) clear_cache(config.translation->llm);
  if (config.page_classification) clear_cache(config.page_classification->llm);
  if (config.chunk_classification) clear_cache(config.chunk_classification->llm);
  if (config.captioning) clear_cache(config.captioning->llm);
}

std::optional<std::string> utf8_text(const std::filesystem::path& path) {
  if (!utils::is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}

bool fallback_eligible(const ZembraError& error) {
  return error.kind() == ErrorKind::Plugin || error.kind() == ErrorKind::UnsupportedFormat;
}

bool asks_for_images(const ExtractionConfig& config) {
  return (config.images && config.images->extract_images) || config.captioning || config.qr_codes.value_or(false);
}

// The image format named by a file's extension, compared in ASCII lower case.
std::optional<std::string_view> image_format_of(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (extension.empty()) return std::nullopt;
  extension.erase(0, 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  struct Row {
    std::string_view extension, format;
  };
  static constexpr Row kFormats[] = {{"png", "png"}, {"jpg", "jpeg"}, {"jpeg", "jpeg"}, {"gif", "gif"},
                                     {"svg", "svg"}, {"bmp", "bmp"},  {"tif", "tiff"},  {"tiff", "tiff"},
                                     {"webp", "webp"}, {"avif", "avif"}};
  for (const Row& row : kFormats)
    if (row.extension == extension) return row.format;
  return std::nullopt;
}

// The reference joined to the folder lexically: "." dropped, ".." removing the previous
// component, but a ".." of the reference only ever removing what the reference itself added.
std::optional<std::filesystem::path> lexical_candidate(const std::filesystem::path& base, std::string_view reference) {
  std::vector<std::string> parts;
  for (const auto& component : base) {
    const std::string text = component.string();
    if (text.empty() || text == ".") continue;
    if (text == "..") {
      if (!parts.empty() && parts.back() != "/") parts.pop_back();
      continue;
    }
    parts.push_back(text);
  }
  std::size_t added = 0;
  for (std::size_t start = 0; start <= reference.size();) {
    const std::size_t slash = std::min(reference.find('/', start), reference.size());
    const std::string_view component = reference.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (added == 0) return std::nullopt;  // would climb into the folder itself
      parts.pop_back();
      --added;
      continue;
    }
    parts.emplace_back(component);
    ++added;
  }
  std::filesystem::path candidate;
  for (const std::string& part : parts) candidate /= part;
  return candidate;
}

bool lies_inside(const std::filesystem::path& inner, const std::filesystem::path& folder) {
  auto it = inner.begin();
  for (const auto& component : folder) {
    if (component.empty()) continue;  // a trailing separator
    if (it == inner.end() || *it != component) return false;
    ++it;
  }
  return true;
}

}  // namespace

TimeLimit::TimeLimit(const CancellationToken& token, std::uint64_t seconds)
    : token_(token), start_(Clock::now()), seconds_(seconds) {
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - start_).count();
  if (seconds <= static_cast<std::uint64_t>(room)) {
    deadline_ = start_ + std::chrono::seconds(seconds);
    token_.set_deadline(*deadline_);
  }
}

std::optional<ZembraError> TimeLimit::expired() const {
  if (!deadline_) return std::nullopt;
  const Clock::time_point now = Clock::now();
  if (now < *deadline_) return std::nullopt;
  token_.cancel();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  return ZembraError::timeout(static_cast<std::uint64_t>(elapsed), seconds_ * 1000);
}

Result<types::ExtractedDocument> extract_bytes(std::span<const std::uint8_t> content, std::string_view mime_type,
                                               const ExtractionConfig& config) {
  return run_with_time_limit<types::ExtractedDocument>(
      config, [&](const ExtractionConfig& limited) -> Result<types::ExtractedDocument> {
        ZEMBRA_TRY_VOID(config::validate_ocr_switches(limited));
        const std::string mime = mime_type == mime::kOctetStream ? ZEMBRA_TRY(mime::detect_mime_type_from_bytes(content))
                                                                 : ZEMBRA_TRY(mime::validate_mime_type(mime_type));
        const config::NormalizedConfig normalized = config::normalized(limited);
        ZEMBRA_TRY_VOID(plugins::ensure_initialized());
        const auto extractor = ZEMBRA_TRY(plugins::get_extractor(mime));
        ZEMBRA_TRY_VOID(poll(limited));
        types::InternalDocument document = ZEMBRA_TRY(extractor->extract_content(content, mime, normalized.get()));
        ZEMBRA_TRY_VOID(poll(limited));
        return pipeline::run_pipeline(std::move(document), normalized.get());
      });
}

Result<types::ExtractedDocument> extract_file(const std::filesystem::path& path,
                                              std::optional<std::string_view> mime_type,
                                              const ExtractionConfig& config) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return ZembraError::io(std::make_error_code(std::errc::no_such_file_or_directory),
                           "File does not exist: " + path.string());
  ZEMBRA_TRY_VOID(config::validate_ocr_switches(config));
  const std::optional<std::string> path_text = utf8_text(path);
  const std::string mime =
      ZEMBRA_TRY(mime::detect_or_validate(path_text ? std::optional<std::string_view>(*path_text) : std::nullopt,
                                          mime_type));
  const config::NormalizedConfig normalized = config::normalized(config);
  // The result cache keys an entry by the file's content hash, "_" and hash_extraction_config;
  // without a cache there is nothing to look up or store.
  return extract_file_uncached(path, mime, normalized.get());
}

Result<types::ExtractedDocument> extract_file_uncached(const std::filesystem::path& path, std::string_view mime_type,
                                                       const ExtractionConfig& config) {
  ZEMBRA_TRY_VOID(plugins::ensure_initialized());
  std::vector<plugins::RegisteredDocumentExtractor> candidates;
  {
    const auto registry = plugins::get_document_extractor_registry();
    std::shared_lock lock(registry->lock);
    candidates = registry->registry.get_candidates(path, mime_type);
  }
  if (candidates.empty()) return ZembraError::unsupported_format(std::string(mime_type));

  for (std::size_t i = 0; i < candidates.size(); ++i) {
    ZEMBRA_TRY_VOID(poll(config));
    Result<types::InternalDocument> document = candidates[i].extract_path(path, mime_type, config);
    if (document.ok()) {
      if (i > 0)
        diagnostics::push_warning_deduped(
            document->warnings,
            diagnostics::warning("extractor-fallback", "extractor '" + std::string(candidates[i].name()) +
                                                           "' handled this document for MIME type '" +
                                                           std::string(mime_type) + "' after " + std::to_string(i) +
                                                           " higher-priority extractor(s) failed"));
      ZEMBRA_TRY_VOID(poll(config));
      return pipeline::run_pipeline(std::move(document).value(), config);
    }
    if (!fallback_eligible(document.error()) || i + 1 == candidates.size()) return std::move(document).error();
    log::emit(log::Level::Warn, "Extractor '" + std::string(candidates[i].name()) + "' failed for MIME type '" +
                                    std::string(mime_type) +
                                    "' with a fallback-eligible error, trying the next candidate: " +
                                    document.error().to_string());
  }
  return ZembraError::unsupported_format(std::string(mime_type));
}

Result<types::InternalDocument> extract_file_with_image_resolution(const ContentExtraction& extract,
                                                                   const std::filesystem::path& path,
                                                                   std::string_view mime_type,
                                                                   const ExtractionConfig& config) {
  types::InternalDocument document = ZEMBRA_TRY([&]() -> Result<types::InternalDocument> {
    const io::FileBytes bytes = ZEMBRA_TRY(io::open_file_bytes(path));
    return extract(bytes.bytes(), mime_type, config);
  }());
  if (path.has_parent_path()) resolve_image_uris(document, path.parent_path(), config);
  return document;
}

void resolve_image_uris(types::InternalDocument& document, const std::filesystem::path& base_folder,
                        const ExtractionConfig& config) {
  if (!asks_for_images(config)) return;
  const std::size_t images_before = document.images.size();
  std::vector<types::ExtractedImage> added;
  for (const types::ExtractedUri& uri : document.uris) {
    if (uri.kind != types::UriKind::Image) continue;
    std::string_view reference = utils::trim_unicode_white_space(uri.url);
    if (reference.starts_with("http://") || reference.starts_with("https://") || reference.starts_with("data:") ||
        reference.starts_with("ftp://") || reference.starts_with("mailto:"))
      continue;
    if (reference.starts_with("file://"))
      reference.remove_prefix(7);
    else if (reference.starts_with("file:"))
      reference.remove_prefix(5);
    if (reference.empty() || reference.front() == '/') continue;
    if (reference.size() >= 2 && reference[1] == ':' &&
        ((reference[0] >= 'a' && reference[0] <= 'z') || (reference[0] >= 'A' && reference[0] <= 'Z')))
      continue;

    const std::optional<std::filesystem::path> candidate = lexical_candidate(base_folder, reference);
    if (!candidate) continue;
    std::error_code error;
    const auto status = std::filesystem::status(*candidate, error);
    if (error || !std::filesystem::is_regular_file(status)) continue;
    const std::uintmax_t size = std::filesystem::file_size(*candidate, error);
    if (error || size > kMaxReferencedImageBytes) continue;
    const std::filesystem::path real = std::filesystem::canonical(*candidate, error);
    if (error) continue;
    const std::filesystem::path real_base = std::filesystem::canonical(base_folder, error);
    if (error || !lies_inside(real, real_base)) continue;
    const std::optional<std::string_view> format = image_format_of(*candidate);
    if (!format) continue;
    auto bytes = io::open_file_bytes(real, kMaxReferencedImageBytes);
    if (!bytes.ok()) continue;

    types::ExtractedImage image;
    image.data = utils::SharedBytes(std::vector<std::uint8_t>(bytes->data(), bytes->data() + bytes->size()));
    image.format = std::string(*format);
    image.image_index = static_cast<std::uint32_t>(images_before + added.size());
    image.source_path = utils::decode_with_provenance(std::string_view(candidate->native())).text;
    added.push_back(std::move(image));
  }
  for (types::ExtractedImage& image : added) document.images.push_back(std::move(image));
}

std::shared_ptr<cache::GenericCache> get_extraction_cache() { return nullptr; }

std::string hash_extraction_config(const ExtractionConfig& config, std::string_view mime_type) {
  ExtractionConfig keyed = config.clone();
  keyed.use_cache = true;
  keyed.cache_namespace.reset();
  keyed.cache_ttl_secs.reset();
  clear_llm_caches(keyed);
  if (keyed.ocr && keyed.ocr->tesseract_config) keyed.ocr->tesseract_config->use_cache = true;

  hash::Blake3Hasher hasher;
  hasher.update(mime_type);
  std::vector<std::uint8_t> packed;
  codec::MsgpackWriter writer(packed, codec::RecordForm::Array);
  if (config::serialize_msgpack(keyed, writer).ok()) hasher.update(packed);
  using namespace std::string_view_literals;
  hasher.update("\0source_name\0"sv);
  if (config.source_name) hasher.update(*config.source_name);
  hasher.update("\0tessdata\0"sv);
  if (config.ocr) {
    // The map is ordered by key bytes already.
    for (const auto& [name, data] : config.ocr->tessdata) {
      std::array<std::uint8_t, 8> length;
      for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(data.size()) >> (8 * i));
      hasher.update(name).update(length).update(data);
    }
  }
  const hash::Blake3Digest digest = hasher.finalize();
  return hash::to_hex(std::span<const std::uint8_t>(digest.data(), 16));
}

}  // namespace zembra::core::extractor
