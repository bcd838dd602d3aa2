#include "zembra/engine/engine.hpp"

#include <array>

#include "zembra/engine/extract_impl.hpp"
#include "zembra/hash/blake3.hpp"
#include "zembra/types/extraction_result_json.hpp"

namespace zembra::engine {
namespace {

constexpr std::string_view kKeyDomain = "zembra-engine-extract-v1";

}  // namespace

Engine EngineBuilder::build() {
  auto inner = std::make_shared<Engine::Inner>();
  inner->cache = cache_ ? std::move(cache_) : std::make_shared<NoopCache>();
  inner->sink = sink_ ? std::move(sink_) : std::make_shared<NoopProgressSink>();
  return Engine(std::move(inner));
}

std::optional<std::string> content_cache_key(const types::ExtractInput& input, const ExtractionConfig& config) {
  if (input.kind != types::ExtractInput::Kind::Bytes || !input.bytes) return std::nullopt;
  const Result<std::string> json = core::config::serialize_json(resolve_input_config(input, config));
  if (!json.ok()) return std::nullopt;

  const std::uint64_t size = input.bytes->size();
  std::array<std::uint8_t, 8> size_bytes;
  for (int i = 0; i < 8; ++i) size_bytes[i] = static_cast<std::uint8_t>(size >> (8 * i));
  constexpr std::uint8_t kZero = 0;
  hash::Blake3Hasher hasher;
  hasher.update(kKeyDomain).update(size_bytes).update(*input.bytes);
  if (input.mime_type) hasher.update(*input.mime_type);
  hasher.update(std::span<const std::uint8_t>(&kZero, 1));
  if (input.filename) hasher.update(*input.filename);
  hasher.update(std::span<const std::uint8_t>(&kZero, 1));
  hasher.update(*json);
  const hash::Blake3Digest digest = hasher.finalize();
  return hash::to_hex(digest);
}

Result<types::ExtractionResult> Engine::extract(types::ExtractInput input, const ExtractionConfig& config) const {
  ProgressSink& sink = *inner_->sink;
  sink.emit({"extract_start", 0.0, std::nullopt});
  if (Status live = ensure_not_cancelled(config); !live.ok()) {
    sink.emit({"extract_error", std::nullopt, live.error().to_string()});
    return std::move(live).error();
  }

  const std::optional<std::string> key = content_cache_key(input, config);
  if (key) {
    if (const auto cached = inner_->cache->get(*key)) {
      const std::string_view text(reinterpret_cast<const char*>(cached->data()), cached->size());
      if (auto parsed = types::extraction_result_from_json(text); parsed.ok()) {
        sink.emit({"extract_cache_hit", 1.0, std::nullopt});
        return std::move(parsed).value();
      }
    }
  }

  Result<types::ExtractionResult> result = extract_uncached(std::move(input), config);
  if (!result.ok()) {
    sink.emit({"extract_error", std::nullopt, result.error().to_string()});
    return result;
  }
  if (key) {
    if (const auto json = types::extraction_result_to_json(*result); json.ok())
      inner_->cache->put(*key, std::vector<std::uint8_t>(json->begin(), json->end()));
  }
  sink.emit({"extract_complete", 1.0, std::nullopt});
  return result;
}

}  // namespace zembra::engine
