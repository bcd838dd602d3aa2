// The validation projection: version-3 atoms become version-2 nodes in a copy of the document,
// so that the structural check, the answer checklists and the plain text see math as its
// delimited source and media as a bracketed label, while the stored document keeps its atoms.

#include <cmath>

#include "study/content/document_structure.hpp"
#include "study/content/identifiers.hpp"
#include "study/content/math/latex.hpp"
#include "study/content/rich_content.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards::rich_content {
namespace {


Unexpected<CommandError> atom_error(std::string message) {
  return fail("invalid_card_document", std::move(message));
}

bool is_atom(std::string_view type) {
  return type == "inlineMath" || type == "blockMath" || type == "audio" || type == "video";
}

bool position_allowed(std::string_view type, std::string_view parent, std::size_t index) {
  if (type == "inlineMath") return parent == "heading" || parent == "paragraph";
  if (parent == "doc" || parent == "blockquote" || parent == "tableCell" || parent == "tableHeader") return true;
  return (parent == "listItem" || parent == "taskItem") && index >= 1;
}

Result<void> validate_media(const json::Value& attrs, std::string_view type) {
  for (auto it = attrs.begin(); it != attrs.end(); ++it) {
    const std::string& key = it.key();
    const bool allowed = key == "assetId" || key == "src" || key == "title" ||
                         (type == "video" && (key == "width" || key == "height"));
    if (!allowed) return atom_error("The math/media node contains unsupported attributes.");
  }
  const json::Value* asset = json::find_member(attrs, "assetId");
  if (asset == nullptr || !asset->is_string()) return atom_error("A media node must identify a managed local asset.");
  const auto& asset_id = asset->get_ref<const std::string&>();
  if (auto valid = validate_entity_id(asset_id, "asset"); !valid) return valid;
  const json::Value* src = json::find_member(attrs, "src");
  if (src == nullptr || !src->is_string() ||
      src->get_ref<const std::string&>() != std::string(kAssetScheme) + asset_id) {
    return atom_error("Media cannot reference remote URLs or local paths.");
  }
  if (const json::Value* title = json::find_member(attrs, "title"); title != nullptr && !title->is_null()) {
    if (!title->is_string() || text::char_count_exceeds(title->get_ref<const std::string&>(), 500) ||
        text::has_control(title->get_ref<const std::string&>())) {
      return atom_error("Media title must be bounded plain text.");
    }
  }
  for (const char* key : {"width", "height"}) {
    const json::Value* size = json::find_member(attrs, key);
    if (size == nullptr || size->is_null()) continue;
    const bool ok = size->is_number() && std::isfinite(size->get<double>()) && size->get<double>() >= 1.0 &&
                    size->get<double>() <= 10000.0;
    if (!ok) return atom_error("Video dimensions must be between 1 and 10,000 pixels.");
  }
  return {};
}

json::Value labelled_paragraph(std::string text) {
  json::Value text_node = json::Value::object();
  text_node["type"] = "text";
  text_node["text"] = std::move(text);
  json::Value paragraph = json::Value::object();
  paragraph["type"] = "paragraph";
  paragraph["content"] = json::Value::array({std::move(text_node)});
  return paragraph;
}

// Checks one atom and gives its version-2 replacement.
Result<json::Value> project_atom(const json::Value& node, const std::string& type, std::string_view parent,
                                 std::size_t index, std::int64_t version) {
  bool only_type_and_attrs = true;
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (it.key() != "type" && it.key() != "attrs") only_type_and_attrs = false;
  }
  if (version != 3 || !only_type_and_attrs) {
    return atom_error("Math and media atoms require rich schema 3 and only type/attrs properties.");
  }
  if (!position_allowed(type, parent, index)) return atom_error("Math or media is not valid at this document position.");
  const json::Value* attrs = json::find_member(node, "attrs");
  if (attrs == nullptr || !attrs->is_object()) return atom_error("A math/media atom must have attributes.");
  if (type == "inlineMath" || type == "blockMath") {
    for (auto it = attrs->begin(); it != attrs->end(); ++it) {
      if (it.key() != "latex") return atom_error("The math/media node contains unsupported attributes.");
    }
    const json::Value* latex = json::find_member(*attrs, "latex");
    if (latex == nullptr || !latex->is_string()) return atom_error("A math node must contain LaTeX source.");
    const auto& source = latex->get_ref<const std::string&>();
    if (auto valid = math::validate_latex(source); !valid) return fail("invalid_math", valid.error());
    if (type == "inlineMath") {
      json::Value text_node = json::Value::object();
      text_node["type"] = "text";
      text_node["text"] = "\\(" + source + "\\)";
      return text_node;
    }
    return labelled_paragraph("\\[" + source + "\\]");
  }
  VARNEL_TRY(validate_media(*attrs, type));
  return labelled_paragraph(type == "audio" ? "[Audio]" : "[Video]");
}

// Walks the nodes depth first, checking every atom. With kApply the atoms are replaced in place
// (on the copy); without it the walk only checks and reports whether any atom was met.
template <bool kApply>
Result<bool> project(std::conditional_t<kApply, json::Value&, const json::Value&> node, std::string_view parent,
                     std::size_t index, std::int64_t version) {
  if (!node.is_object()) return false;
  const json::Value* type_value = json::find_member(node, "type");
  const std::string type = type_value != nullptr && type_value->is_string() ? type_value->get<std::string>() : "";
  if (is_atom(type)) {
    auto replacement = VARNEL_TRY(project_atom(node, type, parent, index, version));
    if constexpr (kApply) node = std::move(replacement);
    return true;
  }
  bool found = false;
  auto content = node.find("content");
  if (content != node.end() && content->is_array()) {
    std::size_t i = 0;
    for (auto& child : *content) {
      auto met = project<kApply>(child, type, i++, version);
      if (!met) return met;
      found = found || *met;
    }
  }
  return found;
}

Result<std::int64_t> schema_version(const json::Value& document) {
  std::int64_t version = 1;
  if (const json::Value* attrs = json::find_member(document, "attrs"); attrs != nullptr && attrs->is_object()) {
    if (const json::Value* declared = json::find_member(*attrs, "schemaVersion")) {
      auto value = json::integer_value<std::int64_t>(*declared);
      if (!value) return fail("invalid_card_document", "The rich-document version must be an integer.");
      if (*value < 1 || *value > 3) {
        return fail("unsupported_card_content",
                    "This rich-document version is not supported. Update Varnel before editing it.");
      }
      version = *value;
    }
  }
  return version;
}

}  // namespace

Result<json::Value> validation_projection(const json::Value& document) {
  auto version = VARNEL_TRY(schema_version(document));
  json::Value copy = document;
  if (version == 3) copy["attrs"]["schemaVersion"] = 2;
  VARNEL_TRY(project<true>(copy, "", 0, version));
  return copy;
}

Result<bool> projection_changes(const json::Value& document) {
  auto version = VARNEL_TRY(schema_version(document));
  auto atoms = VARNEL_TRY(project<false>(document, "", 0, version));
  return version == 3 || atoms;
}

}  // namespace varnel::study::cards::rich_content
