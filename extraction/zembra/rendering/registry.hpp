#pragma once

// Renderers as plug-ins, chosen by name. A renderer works on the internal document
// (InternalRenderer), on a finished extracted document (Renderer), or both; the built-in ones do
// both through one stateless object. The process has one registry behind a reader-writer lock,
// created with the built-ins on first use; the derivation goes through it only for output
// formats it does not render itself.

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zembra/plugins/plugin.hpp"
#include "zembra/result.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::rendering {

class Renderer : public virtual plugins::Plugin {
 public:
  virtual Result<std::string> render_result(const types::ExtractedDocument& document) const = 0;
};

class InternalRenderer : public virtual plugins::Plugin {
 public:
  virtual Result<std::string> render(const types::InternalDocument& document) const = 0;
};

using RenderFunction = std::string (*)(const types::InternalDocument&);

// The library's own renderer of a built-in name ("plain", ...), or none.
std::optional<RenderFunction> builtin_render_function(std::string_view name);

// A built-in renderer as a plug-in: version "1.1.0", no description or author.
class BuiltinRenderer final : public Renderer, public InternalRenderer {
 public:
  BuiltinRenderer(std::string_view name, RenderFunction function) : name_(name), function_(function) {}

  std::string_view name() const override { return name_; }
  std::string version() const override { return "1.1.0"; }
  Status initialize() override { return {}; }
  Status shutdown() override { return {}; }
  Result<std::string> render(const types::InternalDocument& document) const override { return function_(document); }
  // The internal document the result was derived from, rendered; else the result's content.
  Result<std::string> render_result(const types::ExtractedDocument& document) const override;

 private:
  std::string_view name_;
  RenderFunction function_;
};

struct RegisteredRenderer {
  std::shared_ptr<Renderer> renderer;
  std::shared_ptr<InternalRenderer> internal;  // may be absent
};

class RendererRegistry {
 public:
  // Holds the built-in renderers under their names.
  RendererRegistry();

  void register_renderer(std::string name, RegisteredRenderer entry);
  // Renders with the named renderer. An unknown name is the plug-in error "Renderer '<name>' not
  // registered". A renderer with only the result form gets the document derived (structure
  // included, plain output) with its element list filled.
  Result<std::string> render(std::string_view name, const types::InternalDocument& document) const;

 private:
  std::unordered_map<std::string, RegisteredRenderer> renderers_;
};

struct LockedRendererRegistry {
  mutable std::shared_mutex lock;
  RendererRegistry registry;
};

// The process-wide registry, created on first use.
LockedRendererRegistry& renderer_registry();

}  // namespace zembra::rendering
