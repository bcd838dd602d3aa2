#include "zembra/types/document_structure.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace zembra::types {

std::string_view NodeContent::type_name() const { return codec::kNodeTypeNames[kind.index()]; }

void finalize_node_types(DocumentStructure& structure) {
  // At most 21 distinct names: mark the kinds present, then copy their names in byte order.
  std::array<bool, std::size(codec::kNodeTypeNames)> present{};
  for (const DocumentNode& node : structure.nodes) present[node.content.kind.index()] = true;
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < present.size(); ++i)
    if (present[i]) names.push_back(codec::kNodeTypeNames[i]);
  std::sort(names.begin(), names.end());
  structure.node_types.assign(names.begin(), names.end());
}

namespace {

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_optional(std::string& out, const std::optional<std::string>& text) {
  if (!text) {
    out += "None";
    return;
  }
  out += "Some(";
  append_quoted(out, *text);
  out += ')';
}

struct Describer {
  std::string& out;
  void operator()(const AnnotationKind::Bold&) const { out += "Bold"; }
  void operator()(const AnnotationKind::Italic&) const { out += "Italic"; }
  void operator()(const AnnotationKind::Underline&) const { out += "Underline"; }
  void operator()(const AnnotationKind::Strikethrough&) const { out += "Strikethrough"; }
  void operator()(const AnnotationKind::Code&) const { out += "Code"; }
  void operator()(const AnnotationKind::Subscript&) const { out += "Subscript"; }
  void operator()(const AnnotationKind::Superscript&) const { out += "Superscript"; }
  void operator()(const AnnotationKind::Highlight&) const { out += "Highlight"; }
  void operator()(const AnnotationKind::Link& link) const {
    out += "Link { url: ";
    append_quoted(out, link.url);
    out += ", title: ";
    append_optional(out, link.title);
    out += " }";
  }
  void operator()(const AnnotationKind::Color& color) const {
    out += "Color { value: ";
    append_quoted(out, color.value);
    out += " }";
  }
  void operator()(const AnnotationKind::FontSize& size) const {
    out += "FontSize { value: ";
    append_quoted(out, size.value);
    out += " }";
  }
  void operator()(const AnnotationKind::Custom& custom) const {
    out += "Custom { name: ";
    append_quoted(out, custom.name);
    out += ", value: ";
    append_optional(out, custom.value);
    out += " }";
  }
};

}  // namespace

std::string describe(const AnnotationKind& kind) {
  std::string out;
  std::visit(Describer{out}, kind.kind);
  return out;
}

}  // namespace zembra::types
