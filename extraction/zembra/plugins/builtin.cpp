#include <array>

#include "zembra/plugins/registry.hpp"

namespace zembra::plugins {

// The built-in extractors in registration order. Each format's extractor is added here as it
// lands: {"plain-text-extractor", &register_plain_text_extractor}, ...
std::span<const BuiltinExtractor> builtin_extractors() {
  static constexpr std::array<BuiltinExtractor, 0> kBuiltins{};
  return kBuiltins;
}

}  // namespace zembra::plugins
