#pragma once

// MathML to LaTeX: presentation markup, content markup, and a mix of both.
//
// The reading half parses the text with the library's XML tree (a DOCTYPE is cut out first; a
// text that still does not parse converts to the empty text), picks the "math" element and reads
// the presentation elements into an MmlNode tree, charging every element and child to a
// SecurityBudget. Content markup is turned into LaTeX text directly and enters the tree as a
// finished `Latex` node. Elements are recognised by their local name alone, ignoring ASCII case;
// attribute names are compared exactly. The writing half turns the tree into LaTeX through the
// character layer (math_symbols).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zembra/math/security_budget.hpp"
#include "zembra/result.hpp"
#include "zembra/xml/tree.hpp"

namespace zembra::extraction::mathml {

struct MmlNode;
using MmlPtr = std::unique_ptr<MmlNode>;
using MmlList = std::vector<MmlNode>;

struct MmlNode {
  struct Latex { std::string text; };   // finished LaTeX, written unchanged
  struct Token { std::string text; };   // mi, mn, mo, ms and loose text
  struct Text { std::string text; };    // mtext
  struct Space {};
  struct Frac { MmlPtr numerator, denominator; };
  struct Sup { MmlPtr base, superscript; };
  struct Sub { MmlPtr base, subscript; };
  struct SubSup { MmlPtr base, subscript, superscript; };
  struct Sqrt { MmlPtr body; };  // a Row
  struct Root { MmlPtr base, index; };
  struct Fenced { std::string open, close, separator; MmlList children; };
  struct Under { MmlPtr base, underscript; };
  struct Over { MmlPtr base, overscript; };
  struct UnderOver { MmlPtr base, underscript, overscript; };
  struct Phantom { MmlPtr body; };  // a Row
  struct Table { std::vector<std::vector<MmlNode>> rows; };  // every cell a Row
  struct Row { MmlList children; };

  using Value = std::variant<Latex, Token, Text, Space, Frac, Sup, Sub, SubSup, Sqrt, Root, Fenced, Under, Over,
                             UnderOver, Phantom, Table, Row>;
  Value value;
};

// The element's local name with ASCII letters lowered: how elements are recognised.
std::string lower_local_name(xml::Node element);

// ---- reading ------------------------------------------------------------------------------------

Result<MmlNode> collect_node(xml::Node node, SecurityBudget& budget);
Result<MmlList> collect_children(xml::Node element, SecurityBudget& budget);
// The element child at position n (element children only, from 0); an empty row when missing.
Result<MmlNode> collect_nth_child(xml::Node element, std::size_t n, SecurityBudget& budget);
// The element's direct text children joined, private-use characters removed.
Result<std::string> collect_text(xml::Node element, SecurityBudget& budget);
Result<MmlNode> collect_table(xml::Node element, SecurityBudget& budget);
Result<MmlNode> collect_fenced(xml::Node element, SecurityBudget& budget);
// The LaTeX of the first usable TeX annotation, or of the first usable content annotation, of
// a "semantics" element.
Result<std::optional<std::string>> tex_annotation(xml::Node semantics, SecurityBudget& budget);
Result<std::optional<std::string>> content_annotation(xml::Node semantics, SecurityBudget& budget);

// ---- content markup -----------------------------------------------------------------------------

Result<std::string> convert_content_node(xml::Node node, SecurityBudget& budget);
Result<std::string> convert_apply(xml::Node apply, SecurityBudget& budget);

// ---- writing ------------------------------------------------------------------------------------

void render_node(const MmlNode& node, std::string& out);
std::string render_nodes(const MmlList& nodes);
// Appends a script base: unchanged when it is one character, a control word or one braced group;
// "{}" when empty; braced otherwise.
void render_arg(const MmlNode& node, std::string& out);
// True when the node writes as one character or one control word.
bool base_is_single_glyph(const MmlNode& node);
// The trimmed text of a Token, possibly inside rows of exactly one child.
std::optional<std::string> script_leaf_text(const MmlNode& node);
// The delimiter after "\left" or "\right" for a fence text, or nothing.
std::optional<std::string> fence_chr_to_latex(std::string_view fence);
// The text without an outer "{\displaystyle ...}", "{\textstyle ...}" or "{\scriptstyle ...}".
std::string_view strip_style_wrapper(std::string_view latex);

// ---- entry points -------------------------------------------------------------------------------

// The LaTeX of a MathML text (which may be a whole XML or HTML-like document). Text that cannot be
// parsed gives the empty text.
Result<std::string> convert_mathml_str_to_latex(std::string_view text, SecurityBudget& budget);
// The LaTeX of an element parsed by the caller, untrimmed.
Result<std::string> convert_mathml_node_to_latex(xml::Node element, SecurityBudget& budget);

}  // namespace zembra::extraction::mathml
