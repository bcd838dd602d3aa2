#include <array>

#include "zembra/extractors/text.hpp"
#include "zembra/plugins/registry.hpp"

namespace zembra::plugins {

// The built-in extractors in registration order. Each format's extractor is added here as it
// lands.
std::span<const BuiltinExtractor> builtin_extractors() {
  static constexpr std::array<BuiltinExtractor, 1> kBuiltins{{
      {"plain-text-extractor", &extractors::text::register_plain_text_extractor},
  }};
  return kBuiltins;
}

}  // namespace zembra::plugins
