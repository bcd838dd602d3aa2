// Reading MathML elements into MmlNode trees.

#include <string>

#include "zembra/math/mathml.hpp"
#include "zembra/math/symbols.hpp"
#include "zembra/math/tex_delimiters.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"
#include "zembra/utils/xml_utils.hpp"

namespace zembra::extraction::mathml {
namespace {

bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

// The text without private-use characters.
std::string without_private_use(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const auto c = math_symbols::next_char(text, pos);
    if (!c || !is_private_use(*c)) out.append(text.substr(at, pos - at));
  }
  return out;
}

bool is_blank(std::string_view text) { return utils::trim_unicode_white_space(text).empty(); }

MmlNode empty_row() { return MmlNode{MmlNode::Row{}}; }

MmlPtr boxed(MmlNode node) { return std::make_unique<MmlNode>(std::move(node)); }


Result<MmlNode> row_of_children(xml::Node element, SecurityBudget& budget) {
  return MmlNode{MmlNode::Row{ZEMBRA_TRY(collect_children(element, budget))}};
}

Result<MmlPtr> nth(xml::Node element, std::size_t n, SecurityBudget& budget) {
  return boxed(ZEMBRA_TRY(collect_nth_child(element, n, budget)));
}

bool is_tex_encoding(std::string_view encoding) {
  std::string value(utils::trim_unicode_white_space(encoding));
  for (char& c : value)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return value == "application/x-tex" || value == "text/x-tex" || value == "tex" || value == "latex";
}

bool is_content_encoding(std::string_view encoding) {
  std::string value(utils::trim_unicode_white_space(encoding));
  for (char& c : value)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return value == "mathml-content";
}

[[gnu::noinline]] Result<MmlNode> read_semantics(xml::Node element, SecurityBudget& budget) {
  if (auto latex = ZEMBRA_TRY(tex_annotation(element, budget))) return MmlNode{MmlNode::Latex{std::move(*latex)}};
  MmlList presentation;
  for (const xml::Node child : element.children()) {
    if (!child.is_element()) continue;
    const std::string name = lower_local_name(child);
    if (name == "annotation" || name == "annotation-xml") continue;
    presentation.push_back(ZEMBRA_TRY(collect_node(child, budget)));
  }
  if (!is_blank(render_nodes(presentation))) return MmlNode{MmlNode::Row{std::move(presentation)}};
  if (auto latex = ZEMBRA_TRY(content_annotation(element, budget))) return MmlNode{MmlNode::Latex{std::move(*latex)}};
  return MmlNode{MmlNode::Row{std::move(presentation)}};
}

// One builder per element kind, each in a frame of its own: reading recurses through
// collect_node once per nesting level, so the frame of the dispatch must stay small.
using Builder = Result<MmlNode> (*)(xml::Node, SecurityBudget&);

[[gnu::noinline]] Result<MmlNode> build_empty(xml::Node, SecurityBudget&) { return empty_row(); }
[[gnu::noinline]] Result<MmlNode> build_row(xml::Node node, SecurityBudget& budget) {
  return row_of_children(node, budget);
}
[[gnu::noinline]] Result<MmlNode> build_token(xml::Node node, SecurityBudget& budget) {
  return MmlNode{MmlNode::Token{ZEMBRA_TRY(collect_text(node, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_text(xml::Node node, SecurityBudget& budget) {
  return MmlNode{MmlNode::Text{ZEMBRA_TRY(collect_text(node, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_space(xml::Node, SecurityBudget&) { return MmlNode{MmlNode::Space{}}; }
[[gnu::noinline]] Result<MmlNode> build_frac(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  return MmlNode{MmlNode::Frac{std::move(a), ZEMBRA_TRY(nth(node, 1, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_sup(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  return MmlNode{MmlNode::Sup{std::move(a), ZEMBRA_TRY(nth(node, 1, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_sub(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  return MmlNode{MmlNode::Sub{std::move(a), ZEMBRA_TRY(nth(node, 1, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_subsup(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  auto b = ZEMBRA_TRY(nth(node, 1, budget));
  return MmlNode{MmlNode::SubSup{std::move(a), std::move(b), ZEMBRA_TRY(nth(node, 2, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_sqrt(xml::Node node, SecurityBudget& budget) {
  return MmlNode{MmlNode::Sqrt{boxed(ZEMBRA_TRY(row_of_children(node, budget)))}};
}
[[gnu::noinline]] Result<MmlNode> build_root(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  return MmlNode{MmlNode::Root{std::move(a), ZEMBRA_TRY(nth(node, 1, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_over(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  return MmlNode{MmlNode::Over{std::move(a), ZEMBRA_TRY(nth(node, 1, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_under(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  return MmlNode{MmlNode::Under{std::move(a), ZEMBRA_TRY(nth(node, 1, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_underover(xml::Node node, SecurityBudget& budget) {
  auto a = ZEMBRA_TRY(nth(node, 0, budget));
  auto b = ZEMBRA_TRY(nth(node, 1, budget));
  return MmlNode{MmlNode::UnderOver{std::move(a), std::move(b), ZEMBRA_TRY(nth(node, 2, budget))}};
}
[[gnu::noinline]] Result<MmlNode> build_phantom(xml::Node node, SecurityBudget& budget) {
  return MmlNode{MmlNode::Phantom{boxed(ZEMBRA_TRY(row_of_children(node, budget)))}};
}
[[gnu::noinline]] Result<MmlNode> build_content(xml::Node node, SecurityBudget& budget) {
  return MmlNode{MmlNode::Latex{ZEMBRA_TRY(convert_content_node(node, budget))}};
}

struct BuilderEntry {
  std::string_view name;
  Builder build;
};

constexpr BuilderEntry kBuilders[] = {
    {"annotation", build_empty}, {"annotation-xml", build_empty}, {"math", build_row},
    {"mrow", build_row},         {"mstyle", build_row},           {"merror", build_row},
    {"mpadded", build_row},      {"mi", build_token},             {"mn", build_token},
    {"mo", build_token},         {"ms", build_token},             {"mtext", build_text},
    {"mspace", build_space},     {"mfrac", build_frac},           {"msup", build_sup},
    {"msub", build_sub},         {"msubsup", build_subsup},       {"msqrt", build_sqrt},
    {"mroot", build_root},       {"mover", build_over},           {"munder", build_under},
    {"munderover", build_underover}, {"mphantom", build_phantom}, {"mtable", collect_table},
    {"mfenced", collect_fenced}, {"semantics", read_semantics},   {"ci", build_content},
    {"cn", build_content},       {"csymbol", build_content},      {"apply", build_content},
    {"set", build_content},      {"list", build_content},         {"matrix", build_content},
    {"vector", build_content},   {"piecewise", build_content},
};

Builder builder_for(xml::Node node) {
  if (!node.is_element()) return build_row;
  const std::string name = lower_local_name(node);
  for (const auto& entry : kBuilders)
    if (entry.name == name) return entry.build;
  return build_row;  // every other element contributes its children
}

}  // namespace

std::string lower_local_name(xml::Node element) {
  std::string name(element.local_name());
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

Result<MmlNode> collect_node(xml::Node node, SecurityBudget& budget) {
  ZEMBRA_TRY_VOID(budget.step_iteration());
  ZEMBRA_TRY_VOID(budget.step_in());
  auto built = builder_for(node)(node, budget);
  budget.step_out();
  return built;
}

Result<MmlList> collect_children(xml::Node element, SecurityBudget& budget) {
  MmlList nodes;
  for (const xml::Node child : element.children()) {
    ZEMBRA_TRY_VOID(budget.step_iteration());
    if (child.is_element()) {
      nodes.push_back(ZEMBRA_TRY(collect_node(child, budget)));
    } else if (child.is_text()) {
      const std::string_view text = child.text();
      if (is_blank(text)) continue;
      ZEMBRA_TRY_VOID(budget.take_text(text.size()));
      nodes.push_back(MmlNode{MmlNode::Token{std::string(text)}});
    }
  }
  return nodes;
}

Result<MmlNode> collect_nth_child(xml::Node element, std::size_t n, SecurityBudget& budget) {
  std::size_t position = 0;
  for (const xml::Node child : element.children()) {
    if (!child.is_element()) continue;
    if (position++ == n) return collect_node(child, budget);
  }
  return empty_row();
}

Result<std::string> collect_text(xml::Node element, SecurityBudget& budget) {
  std::string out;
  for (const xml::Node child : element.children()) {
    if (!child.is_text()) continue;
    const std::string_view text = child.text();
    ZEMBRA_TRY_VOID(budget.take_text(text.size()));
    out += without_private_use(text);
  }
  return out;
}

Result<MmlNode> collect_table(xml::Node element, SecurityBudget& budget) {
  MmlNode::Table table;
  for (const xml::Node row : element.children()) {
    if (!row.is_element() || lower_local_name(row) != "mtr") continue;
    ZEMBRA_TRY_VOID(budget.step_iteration());
    std::vector<MmlNode> cells;
    for (const xml::Node cell : row.children()) {
      if (!cell.is_element() || lower_local_name(cell) != "mtd") continue;
      cells.push_back(ZEMBRA_TRY(row_of_children(cell, budget)));
    }
    table.rows.push_back(std::move(cells));
  }
  return MmlNode{std::move(table)};
}

Result<MmlNode> collect_fenced(xml::Node element, SecurityBudget& budget) {
  MmlNode::Fenced fenced;
  const auto open = element.attribute("open");
  fenced.open = open ? without_private_use(*open) : "(";
  const auto close = element.attribute("close");
  fenced.close = close ? without_private_use(*close) : ")";
  fenced.separator = ",";
  if (const auto separators = element.attribute("separators")) {
    const std::string filtered = without_private_use(*separators);
    if (!filtered.empty()) {
      std::size_t pos = 0;
      math_symbols::next_char(filtered, pos);
      fenced.separator = filtered.substr(0, pos);
    }
  }
  for (const xml::Node child : element.children())
    if (child.is_element()) fenced.children.push_back(ZEMBRA_TRY(collect_node(child, budget)));
  return MmlNode{std::move(fenced)};
}

Result<std::optional<std::string>> tex_annotation(xml::Node semantics, SecurityBudget& budget) {
  for (const xml::Node child : semantics.children()) {
    if (!child.is_element() || lower_local_name(child) != "annotation") continue;
    const auto encoding = child.attribute("encoding");
    if (!encoding || !is_tex_encoding(*encoding)) continue;
    const std::string text = ZEMBRA_TRY(collect_text(child, budget));
    const std::string_view latex =
        strip_style_wrapper(math_text::strip_math_delimiters(utils::trim_unicode_white_space(text)));
    if (!latex.empty()) return std::optional<std::string>(std::string(latex));
  }
  return std::optional<std::string>();
}

Result<std::optional<std::string>> content_annotation(xml::Node semantics, SecurityBudget& budget) {
  for (const xml::Node child : semantics.children()) {
    if (!child.is_element() || lower_local_name(child) != "annotation-xml") continue;
    const auto encoding = child.attribute("encoding");
    if (!encoding || !is_content_encoding(*encoding)) continue;
    for (const xml::Node content : child.children()) {
      if (!content.is_element()) continue;
      const std::string latex = ZEMBRA_TRY(convert_content_node(content, budget));
      const std::string_view trimmed = utils::trim_unicode_white_space(latex);
      if (!trimmed.empty()) return std::optional<std::string>(std::string(trimmed));
    }
  }
  return std::optional<std::string>();
}

Result<std::string> convert_mathml_node_to_latex(xml::Node element, SecurityBudget& budget) {
  const MmlNode node = ZEMBRA_TRY(collect_node(element, budget));
  std::string out;
  render_node(node, out);
  return out;
}

Result<std::string> convert_mathml_str_to_latex(std::string_view text, SecurityBudget& budget) {
  const utils::CowText stripped = utils::xml_utils::strip_doctype(text);
  // The tree is built iteratively and the reading below counts depth and steps against the
  // budget, so the tree itself runs without limits of its own.
  IterationBudget tree_budget(UINT64_MAX,
                              budget.token ? std::optional<CancellationToken>(*budget.token) : std::nullopt);
  xml::TreeOptions options;
  options.max_depth = UINT64_MAX;
  options.budget = &tree_budget;
  auto document = xml::Document::parse(stripped.view(), options);
  if (!document.ok()) {
    if (document.error().kind() == ErrorKind::Cancelled) return std::move(document).error();
    return std::string();
  }
  const xml::Node root = document->root_element();
  xml::Node chosen = root;
  if (lower_local_name(root) != "math") {
    for (const xml::Node node : root.descendants()) {
      if (node != root && node.is_element() && lower_local_name(node) == "math") {
        chosen = node;
        break;
      }
    }
  }
  return convert_mathml_node_to_latex(chosen, budget);
}

}  // namespace zembra::extraction::mathml
