#pragma once

// The entry of the library: an Engine extracts one input (bytes, a local path or a "file://" URI)
// with a configuration and gives a batch result holding its one document, or the error.
//
//   zembra::engine::Engine engine = zembra::engine::Engine::new_default();
//   auto result = engine.extract(types::ExtractInput::from_bytes(bytes), config);
//
// Around the extraction sit the two seams of seams.hpp. Bytes go to byte extraction; a path or a
// file URI goes to file extraction under the configured time limit, each behind its switch in
// the configuration's `url` settings; HTTP(S) URIs are refused, as nothing is fetched over the
// network. An engine is a shared handle: copies share the seams, and nothing else changes after
// it is built, so one engine may serve several threads at once.

#include <memory>
#include <optional>
#include <string>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/engine/seams.hpp"
#include "zembra/result.hpp"
#include "zembra/types/extract_input.hpp"
#include "zembra/types/extraction_result.hpp"

namespace zembra::engine {

class Engine;

class EngineBuilder {
 public:
  EngineBuilder& cache(std::shared_ptr<CacheBackend> backend) {
    cache_ = std::move(backend);
    return *this;
  }
  EngineBuilder& progress_sink(std::shared_ptr<ProgressSink> sink) {
    sink_ = std::move(sink);
    return *this;
  }
  // Absent seams become the no-op defaults.
  Engine build();

 private:
  std::shared_ptr<CacheBackend> cache_;
  std::shared_ptr<ProgressSink> sink_;
};

class Engine {
 public:
  static Engine new_default() { return EngineBuilder().build(); }

  Result<types::ExtractionResult> extract(types::ExtractInput input, const core::config::ExtractionConfig& config) const;

 private:
  friend class EngineBuilder;
  struct Inner {
    std::shared_ptr<CacheBackend> cache;
    std::shared_ptr<ProgressSink> sink;
  };
  explicit Engine(std::shared_ptr<const Inner> inner) : inner_(std::move(inner)) {}

  std::shared_ptr<const Inner> inner_;
};

// The engine's cache key of an input: 64 lower-case hexadecimal digits of a BLAKE3 digest over
// the input's bytes, MIME type and file name and the compact JSON form of its resolved
// configuration; none for a location input or when the configuration cannot be written.
std::optional<std::string> content_cache_key(const types::ExtractInput& input,
                                             const core::config::ExtractionConfig& config);

}  // namespace zembra::engine
