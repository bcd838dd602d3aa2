#include "zembra/rendering/registry.hpp"

#include <array>

#include "zembra/extraction/derive.hpp"
#include "zembra/extraction/elements.hpp"
#include "zembra/rendering/plain.hpp"

namespace zembra::rendering {

namespace {

struct BuiltinEntry {
  std::string_view name;
  RenderFunction function;
};

// The built-in renderers, in registration order.
constexpr std::array<BuiltinEntry, 1> kBuiltins{{
    {"plain", &plain::render_plain},
}};

}  // namespace

std::optional<RenderFunction> builtin_render_function(std::string_view name) {
  for (const BuiltinEntry& entry : kBuiltins)
    if (entry.name == name) return entry.function;
  return std::nullopt;
}

Result<std::string> BuiltinRenderer::render_result(const types::ExtractedDocument& document) const {
  if (document.internal_document) return function_(*document.internal_document);
  return document.content;
}

RendererRegistry::RendererRegistry() {
  for (const BuiltinEntry& entry : kBuiltins) {
    auto renderer = std::make_shared<BuiltinRenderer>(entry.name, entry.function);
    renderers_.emplace(std::string(entry.name), RegisteredRenderer{renderer, renderer});
  }
}

void RendererRegistry::register_renderer(std::string name, RegisteredRenderer entry) {
  renderers_.insert_or_assign(std::move(name), std::move(entry));
}

Result<std::string> RendererRegistry::render(std::string_view name, const types::InternalDocument& document) const {
  const auto found = renderers_.find(std::string(name));
  if (found == renderers_.end()) {
    return ZembraError::plugin("Renderer '" + std::string(name) + "' not registered", std::string(name));
  }
  const RegisteredRenderer& entry = found->second;
  if (entry.internal) return entry.internal->render(document);
  types::ExtractedDocument derived =
      extraction::derive::derive_extraction_result(document, true, core::config::OutputFormat());
  derived.internal_document = utils::Box<types::InternalDocument>(document);
  derived.elements = extraction::elements::transform_extraction_result_to_elements(derived);
  return entry.renderer->render_result(derived);
}

LockedRendererRegistry& renderer_registry() {
  static LockedRendererRegistry registry;
  return registry;
}

}  // namespace zembra::rendering
