// MathML parsing and conversion. The XML reader runs without network access, without entity
// substitution and without any document type (a "<!DOCTYPE" anywhere refuses the input before
// the reader sees it), so only the predefined entities and character references are read.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "study/content/math/latex.hpp"
#include "study/content/math/mathml.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards::math::mathml {
namespace {

constexpr const char* kMathmlNamespace = "http://www.w3.org/1998/Math/MathML";

using Converted = Expected<std::string, std::string>;

Unexpected<std::string> failure(const char* message) { return unexpected(std::string(message)); }

constexpr const char* kTooLong = "Converted MathML exceeds its LaTeX byte limit.";

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

std::string_view name_of(const xmlNode* node) {
  return node->name != nullptr ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

bool is_text_node(const xmlNode* node) {
  return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

std::string_view content_of(const xmlNode* node) {
  return node->content != nullptr ? std::string_view(reinterpret_cast<const char*>(node->content))
                                  : std::string_view();
}

std::string attribute_value(const xmlAttr* attr) {
  std::string out;
  for (const xmlNode* child = attr->children; child != nullptr; child = child->next) {
    if (is_text_node(child)) out += content_of(child);
  }
  return out;
}

const xmlAttr* find_attribute(const xmlNode* node, std::string_view name) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr && a->name != nullptr && std::string_view(reinterpret_cast<const char*>(a->name)) == name) {
      return a;
    }
  }
  return nullptr;
}

std::vector<const xmlNode*> element_children(const xmlNode* node) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) out.push_back(child);
  }
  return out;
}

bool is_token(std::string_view name) {
  return name == "mi" || name == "mn" || name == "mo" || name == "mtext" || name == "annotation";
}

bool attribute_allowed(std::string_view element, std::string_view attribute, const std::string& value) {
  if (attribute == "display") return element == "math" && (value == "block" || value == "inline");
  if (attribute == "displaystyle") {
    return (element == "math" || element == "mstyle") && (value == "true" || value == "false");
  }
  if (attribute == "mathvariant") return element == "mi" || element == "mn" || element == "mtext";
  if (attribute == "open" || attribute == "close" || attribute == "separators") return element == "mfenced";
  if (attribute == "encoding") return element == "annotation";
  return false;
}

// Appends the translation of one character; false when the text would pass the byte limit.
bool translate(std::string& out, char32_t c, std::string_view raw, bool text_mode) {
  std::string_view piece = raw;
  switch (c) {
    case '#': piece = "\\#"; break;
    case '$': piece = "\\$"; break;
    case '%': piece = "\\%"; break;
    case '&': piece = "\\&"; break;
    case '_': piece = "\\_"; break;
    case '{': piece = "\\{"; break;
    case '}': piece = "\\}"; break;
    case '\\': piece = text_mode ? "\\textbackslash{}" : "\\backslash{}"; break;
    case '^': piece = "\\text{\\textasciicircum{}}"; break;
    case '~': piece = "\\text{\\textasciitilde{}}"; break;
    default:
      if (!text_mode) {
        switch (c) {
          case 0x00B1: piece = "\\pm "; break;
          case 0x00D7: piece = "\\times "; break;
          case 0x00F7: piece = "\\div "; break;
          case 0x2061: piece = ""; break;
          case 0x2062: piece = "\\,"; break;
          case 0x220F: piece = "\\prod "; break;
          case 0x2211: piece = "\\sum "; break;
          case 0x2212: piece = "-"; break;
          case 0x221E: piece = "\\infty "; break;
          case 0x222B: piece = "\\int "; break;
          case 0x2248: piece = "\\approx "; break;
          case 0x2260: piece = "\\ne "; break;
          case 0x2264: piece = "\\le "; break;
          case 0x2265: piece = "\\ge "; break;
          default: break;
        }
      }
  }
  if (out.size() + piece.size() > kMaxLatexBytes) return false;
  out += piece;
  return true;
}

std::optional<std::string> fence(std::string_view value) {
  if (value.empty()) return ".";
  if (value == "(" || value == ")" || value == "[" || value == "]" || value == "|") return std::string(value);
  if (value == "{") return "\\{";
  if (value == "}") return "\\}";
  if (value == "\u2016") return "\\Vert";
  if (value == "\u27E8") return "\\langle";
  if (value == "\u27E9") return "\\rangle";
  return std::nullopt;
}

std::optional<std::string_view> variant_command(std::string_view value) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kVariants = {{
      {"normal", "mathrm"},
      {"bold", "mathbf"},
      {"italic", "mathit"},
      {"script", "mathcal"},
      {"fraktur", "mathfrak"},
      {"double-struck", "mathbb"},
      {"sans-serif", "mathsf"},
      {"monospace", "mathtt"},
  }};
  for (const auto& [name, command] : kVariants) {
    if (name == value) return command;
  }
  return std::nullopt;
}

class Converter {
 public:
  Converted convert(const xmlNode* node, std::size_t depth) {
    if (depth > kMaxDepth) return failure("MathML exceeds its nesting limit.");
    if (node->ns != nullptr &&
        (node->ns->href == nullptr || std::strcmp(reinterpret_cast<const char*>(node->ns->href), kMathmlNamespace) != 0)) {
      return failure("MathML contains a foreign namespace.");
    }
    const std::string_view name = name_of(node);
    if (name == "math" && depth > 0) return failure("Nested MathML roots are unsupported.");
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      if (a->ns != nullptr) return failure("Namespaced MathML attributes are unsupported.");
      const std::string_view attribute = a->name != nullptr ? reinterpret_cast<const char*>(a->name) : "";
      if (!attribute_allowed(name, attribute, attribute_value(a))) {
        return failure("MathML contains an unsupported presentation or active attribute.");
      }
    }
    const bool token = is_token(name);
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (!token && is_text_node(child) && !text::trim_white_space(content_of(child)).empty()) {
        return failure("MathML layout contains unstructured text.");
      }
    }

    auto own = token ? convert_token(node, name) : convert_layout(node, name, depth);
    if (!own) return own;
    std::string latex = std::move(*own);

    if (name == "mtd" && (node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE ||
                          name_of(node->parent) != "mtr")) {
      return failure("MathML matrix cell is outside a row.");
    }
    if (const xmlAttr* variant = find_attribute(node, "mathvariant")) {
      const std::string value = attribute_value(variant);
      const auto command = variant_command(value);
      if (!command) return failure("MathML uses an unsupported math variant.");
      if (name == "mtext") {
        if (value != "normal") return failure("Styled MathML prose is unsupported.");
      } else {
        latex = "\\" + std::string(*command) + "{" + latex + "}";
      }
    }
    if (const xmlAttr* style = find_attribute(node, "displaystyle")) {
      latex = std::string(attribute_value(style) == "true" ? "{\\displaystyle " : "{\\textstyle ") + latex + "}";
    }
    if (latex.size() > kMaxLatexBytes) return failure(kTooLong);
    return latex;
  }

 private:
  Converted convert_token(const xmlNode* node, std::string_view name) {
    if (!element_children(node).empty()) return failure("MathML tokens cannot contain markup.");
    if (name == "annotation") return failure("MathML annotations are not presentation content.");
    std::string raw;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (is_text_node(child)) {
        raw += content_of(child);
        if (raw.size() > kMaxInputBytes) break;  // cannot be more than the input anyway
      }
    }
    const std::string_view trimmed = text::trim_white_space(raw);
    if (trimmed.empty()) return failure("MathML contains an empty token.");
    const bool text_mode = name == "mtext";
    std::string out;
    for (std::size_t i = 0; i < trimmed.size();) {
      std::size_t length = 1;
      const char32_t c = text::decode_at(trimmed, i, length);
      if (!translate(out, c, trimmed.substr(i, length), text_mode)) return failure(kTooLong);
      i += length;
    }
    if (text_mode) return "\\text{" + out + "}";
    if (name == "mi" && text::char_count(trimmed) > 1 && find_attribute(node, "mathvariant") == nullptr) {
      return "\\mathrm{" + out + "}";
    }
    return out;
  }

  Converted join(const std::vector<const xmlNode*>& children, std::size_t depth, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < children.size(); ++i) {
      auto child = convert(children[i], depth + 1);
      if (!child) return child;
      if (i > 0) {
        if (out.size() + separator.size() > kMaxLatexBytes) return failure(kTooLong);
        out += separator;
      }
      if (out.size() + child->size() > kMaxLatexBytes) return failure(kTooLong);
      out += *child;
    }
    return out;
  }

  Expected<std::vector<std::string>, std::string> arguments(const std::vector<const xmlNode*>& children,
                                                            std::size_t count, std::size_t depth) {
    if (children.size() != count) return failure("MathML has an incorrect number of arguments.");
    std::vector<std::string> out;
    for (const xmlNode* child : children) {
      auto converted = VARNEL_TRY(convert(child, depth + 1));
      out.push_back(std::move(converted));
    }
    return out;
  }

  Converted convert_layout(const xmlNode* node, std::string_view name, std::size_t depth) {
    const auto children = element_children(node);
    if (name == "math" || name == "mrow" || name == "mstyle" || name == "mtd" || name == "msqrt") {
      if (children.empty()) return failure("MathML contains an empty layout.");
      auto joined = join(children, depth, " ");
      if (!joined) return joined;
      if (name == "msqrt") return "\\sqrt{" + *joined + "}";
      return joined;
    }
    if (name == "msub" || name == "msup" || name == "mfrac" || name == "mroot" || name == "mover" ||
        name == "munder") {
      auto args = VARNEL_TRY(arguments(children, 2, depth));
      const std::string& a = args[0];
      const std::string& b = args[1];
      if (name == "msub") return "{" + a + "}_{" + b + "}";
      if (name == "msup") return "{" + a + "}^{" + b + "}";
      if (name == "mfrac") return "\\frac{" + a + "}{" + b + "}";
      if (name == "mroot") return "\\sqrt[{" + b + "}]{" + a + "}";
      if (name == "mover") return "\\overset{" + b + "}{" + a + "}";
      return "\\underset{" + b + "}{" + a + "}";
    }
    if (name == "msubsup" || name == "munderover") {
      auto args = VARNEL_TRY(arguments(children, 3, depth));
      const std::string& a = args[0];
      const std::string& b = args[1];
      const std::string& c = args[2];
      if (name == "msubsup") return "{" + a + "}_{" + b + "}^{" + c + "}";
      return "\\overset{" + c + "}{\\underset{" + b + "}{" + a + "}}";
    }
    if (name == "mtable") return convert_table(children, depth);
    if (name == "mtr") {
      if (node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE || name_of(node->parent) != "mtable") {
        return failure("MathML matrix row/cell structure is invalid.");
      }
      for (const xmlNode* cell : children) {
        if (name_of(cell) != "mtd") return failure("MathML matrix row/cell structure is invalid.");
      }
      return join(children, depth, " & ");
    }
    if (name == "mfenced") return convert_fence(node, children, depth);
    if (name == "semantics") {
      if (children.empty()) return failure("MathML semantics has no presentation.");
      for (std::size_t i = 1; i < children.size(); ++i) {
        if (!plain_annotation(node, children[i])) {
          return failure("MathML semantics contains unsupported alternate markup.");
        }
      }
      return convert(children[0], depth + 1);
    }
    return failure("MathML uses an unsupported presentation element.");
  }

  static bool same_namespace(const xmlNode* a, const xmlNode* b) {
    if (a->ns == nullptr || b->ns == nullptr) return a->ns == b->ns;
    return a->ns->href != nullptr && b->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(a->ns->href), reinterpret_cast<const char*>(b->ns->href)) == 0;
  }

  static bool plain_annotation(const xmlNode* semantics, const xmlNode* child) {
    if (name_of(child) != "annotation" || !same_namespace(semantics, child)) return false;
    if (!element_children(child).empty()) return false;
    for (const xmlAttr* a = child->properties; a != nullptr; a = a->next) {
      if (a->ns != nullptr || a->name == nullptr || std::string_view(reinterpret_cast<const char*>(a->name)) != "encoding") {
        return false;
      }
    }
    return true;
  }

  Converted convert_table(const std::vector<const xmlNode*>& rows, std::size_t depth) {
    if (rows.empty() || rows.size() > kMaxMatrixRows) return failure("MathML matrix has too many or no rows.");
    std::string body;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (name_of(rows[i]) != "mtr") return failure("MathML matrix contains a non-row child.");
      const std::size_t cells = element_children(rows[i]).size();
      if (cells == 0 || cells > kMaxMatrixColumns || (i > 0 && cells != columns)) {
        return failure("MathML matrix rows must have equal, bounded column counts.");
      }
      columns = cells;
      auto row = convert(rows[i], depth + 1);
      if (!row) return row;
      if (i > 0) {
        if (body.size() + 4 > kMaxLatexBytes) return failure(kTooLong);
        body += " \\\\ ";
      }
      if (body.size() + row->size() > kMaxLatexBytes) return failure(kTooLong);
      body += *row;
    }
    return "\\begin{matrix}" + body + "\\end{matrix}";
  }

  Converted convert_fence(const xmlNode* node, const std::vector<const xmlNode*>& children, std::size_t depth) {
    const xmlAttr* open_attr = find_attribute(node, "open");
    const xmlAttr* close_attr = find_attribute(node, "close");
    const auto open = fence(open_attr != nullptr ? attribute_value(open_attr) : std::string("("));
    if (!open) return failure("MathML uses an unsupported fence.");
    const auto close = fence(close_attr != nullptr ? attribute_value(close_attr) : std::string(")"));
    if (!close) return failure("MathML uses an unsupported fence.");
    // Separators are read with white space removed, as MathML defines them.
    const xmlAttr* separators_attr = find_attribute(node, "separators");
    const std::string raw = separators_attr != nullptr ? attribute_value(separators_attr) : std::string(",");
    std::vector<char> separators;
    for (std::size_t i = 0; i < raw.size();) {
      std::size_t length = 1;
      const char32_t c = text::decode_at(raw, i, length);
      i += length;
      if (text::is_white_space(c)) continue;
      if (c != ',' && c != ';' && c != '|') return failure("MathML uses unsupported fence separators.");
      separators.push_back(static_cast<char>(c));
      if (separators.size() > kMaxFenceSeparators) return failure("MathML uses unsupported fence separators.");
    }
    std::string body;
    for (std::size_t i = 0; i < children.size(); ++i) {
      auto child = convert(children[i], depth + 1);
      if (!child) return child;
      if (i > 0 && !separators.empty()) {
        if (body.size() + 1 > kMaxLatexBytes) return failure(kTooLong);
        body += separators[std::min(i - 1, separators.size() - 1)];
      }
      if (body.size() + child->size() > kMaxLatexBytes) return failure(kTooLong);
      body += *child;
    }
    return "\\left" + *open + " " + body + " \\right" + *close;
  }
};

// Keeps libxml2 from printing parser and encoding messages (with bytes of the input) to standard
// error while one parse runs on this thread; the handlers are per thread in libxml2.
class QuietXmlErrors {
 public:
  QuietXmlErrors()
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &ignore_generic);
    xmlSetStructuredErrorFunc(nullptr, &ignore_structured);
  }
  ~QuietXmlErrors() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  QuietXmlErrors(const QuietXmlErrors&) = delete;
  QuietXmlErrors& operator=(const QuietXmlErrors&) = delete;

 private:
  static void ignore_generic(void*, const char*, ...) {}
  static void ignore_structured(void*, xmlErrorPtr) {}

  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

std::size_t count_nodes(const xmlNode* first, bool& has_pi) {
  std::size_t count = 0;
  std::vector<const xmlNode*> stack;
  for (const xmlNode* n = first; n != nullptr; n = n->next) stack.push_back(n);
  while (!stack.empty()) {
    const xmlNode* node = stack.back();
    stack.pop_back();
    if (node->type == XML_PI_NODE) has_pi = true;
    if (node->type == XML_ELEMENT_NODE || is_text_node(node) || node->type == XML_COMMENT_NODE ||
        node->type == XML_PI_NODE || node->type == XML_ENTITY_REF_NODE) {
      ++count;
      if (count > kMaxNodes) return count;
    }
    if (node->type == XML_ELEMENT_NODE) {
      for (const xmlNode* child = node->children; child != nullptr; child = child->next) stack.push_back(child);
    }
  }
  return count;
}

}  // namespace

Expected<MathmlFormula, std::string> parse(std::string_view input) {
  if (input.size() > kMaxInputBytes || text::trim_white_space(input).empty() ||
      input.find("<!DOCTYPE") != std::string_view::npos) {
    return failure("MathML exceeds its 65,536-byte input limit or is empty.");
  }
  static std::once_flag init;
  std::call_once(init, [] { xmlInitParser(); });

  const char* kMalformed = "MathML is malformed or exceeds its XML node limit.";
  const QuietXmlErrors quiet;
  std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) return failure(kMalformed);
  // No network, no entity substitution, no DTD loading, nothing printed. The text is read as
  // UTF-8 whatever its declaration says: it comes out of a UTF-8 document.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(context.get(), input.data(), static_cast<int>(input.size()),
                                                         nullptr, "UTF-8", options));
  if (!doc || !context->wellFormed || !context->nsWellFormed || doc->intSubset != nullptr) return failure(kMalformed);
  bool has_pi = false;
  if (count_nodes(doc->children, has_pi) > kMaxNodes) return failure(kMalformed);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return failure(kMalformed);
  if (name_of(root) != "math") return failure("MathML must have a math root.");
  if (has_pi) return failure("MathML processing instructions are unsupported.");

  Converter converter;
  auto latex = VARNEL_TRY(converter.convert(root, 0));
  VARNEL_TRY(validate_latex(latex));
  const xmlAttr* display = find_attribute(root, "display");
  return MathmlFormula{std::move(latex), display != nullptr && attribute_value(display) == "block"};
}

}  // namespace varnel::study::cards::math::mathml
