// Writing MmlNode trees as LaTeX.

#include "zembra/math/mathml.hpp"
#include "zembra/math/symbols.hpp"
#include "zembra/utils/overloaded.hpp"
#include "zembra/utils/text.hpp"

namespace zembra::extraction::mathml {
namespace {

using math_symbols::next_char;
using math_symbols::only_char;

using utils::Overloaded;

bool is_control_word(std::string_view text) {
  if (text.size() < 2 || text[0] != '\\') return false;
  for (char c : text.substr(1))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Written LaTeX, trimmed, is one character or one control word.
bool single_glyph(std::string_view written) {
  const std::string_view t = utils::trim_unicode_white_space(written);
  return only_char(t).has_value() || is_control_word(t);
}

// The text is one braced group: the brace at its start is closed by its last character.
bool is_braced_group(std::string_view text) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth > 0) --depth;
      if (depth == 0) return i == text.size() - 1;
    }
  }
  return false;
}

std::string written(const MmlNode& node) {
  std::string out;
  render_node(node, out);
  return out;
}

std::optional<std::string_view> over_accent(char32_t c, bool single) {
  switch (c) {
    case '^': case 0x02C6: case 0x0302: return "\\hat";
    case '~': case 0x02DC: case 0x0303: case 0x223C: return "\\tilde";
    case '`': case 0x0300: return "\\grave";
    case 0x02D9: case 0x0307: return "\\dot";
    case 0x00A8: case 0x0308: return "\\ddot";
    case 0x00AF: case 0x0304: case 0x0305: case 0x203E: return single ? "\\bar" : "\\overline";
    case 0x02C7: case 0x030C: return "\\check";
    case 0x02D8: case 0x0306: return "\\breve";
    case 0x00B4: case 0x0301: return "\\acute";
    case 0x02DA: case 0x030A: return "\\mathring";
    case 0x2192: case 0x20D7: return single ? "\\vec" : "\\overrightarrow";
    case 0x23DE: return "\\overbrace";
    default: return std::nullopt;
  }
}

std::optional<std::string_view> under_accent(char32_t c) {
  switch (c) {
    case '_': case 0x0332: case 0x02CD: case 0x00AF: case 0x203E: return "\\underline";
    case 0x23DF: return "\\underbrace";
    default: return std::nullopt;
  }
}

std::optional<char32_t> script_char(const MmlNode& script) {
  const auto leaf = script_leaf_text(script);
  if (!leaf) return std::nullopt;
  return only_char(*leaf);
}

void write_over(const MmlNode::Over& n, std::string& out) {
  // The base is written once: the single-glyph test reads the same text that is then used, so
  // accents nested in the bases of accents take linear time.
  const std::string base = written(*n.base);
  const auto c = script_char(*n.overscript);
  if (const auto command = c ? over_accent(*c, single_glyph(base)) : std::nullopt) {
    out += *command;
  } else {
    out += "\\overset{";
    render_node(*n.overscript, out);
    out += '}';
  }
  out += '{';
  out += base;
  out += '}';
}

void write_under(const MmlNode::Under& n, std::string& out) {
  if (const auto c = script_char(*n.underscript)) {
    if (const auto command = under_accent(*c)) {
      out += *command;
      out += '{';
      render_node(*n.base, out);
      out += '}';
      return;
    }
  }
  out += "\\underset{";
  render_node(*n.underscript, out);
  out += "}{";
  render_node(*n.base, out);
  out += '}';
}

void write_text_mode(std::string_view text, std::string& out) {
  bool open = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const auto c = next_char(text, pos);
    if (c) {
      if (const auto fragment = math_symbols::unicode_to_latex(*c)) {
        if (open) out += '}';
        open = false;
        out += *fragment;
        continue;
      }
    }
    if (!open) out += "\\text{";
    open = true;
    if (!c) {
      out += text.substr(at, pos - at);
      continue;
    }
    switch (*c) {
      case '#': case '$': case '%': case '&': case '_': case '{': case '}':
        out += '\\';
        out += static_cast<char>(*c);
        break;
      case '\\': out += "\\textbackslash "; break;
      case '^': out += "\\textasciicircum "; break;
      case '~': out += "\\textasciitilde "; break;
      default: out += text.substr(at, pos - at);
    }
  }
  if (open) out += '}';
}

bool is_operator_child(const MmlNode& node) {
  const auto* token = std::get_if<MmlNode::Token>(&node.value);
  if (!token) return false;
  const std::string_view t = utils::trim_unicode_white_space(token->text);
  if (t == "+" || t == "-" || t == "/" || t == "<" || t == "=" || t == ">") return true;
  const auto c = only_char(t);
  return c && (*c == 0x00B1 || *c == 0x00D7 || *c == 0x2212 || *c == 0x22C5 || *c == 0x2264 || *c == 0x2265);
}

void write_fenced(const MmlNode::Fenced& n, std::string& out) {
  std::string_view separator = n.separator;
  for (const auto& child : n.children)
    if (is_operator_child(child)) separator = {};
  const auto open = fence_chr_to_latex(n.open);
  const auto close = fence_chr_to_latex(n.close);
  const bool sized = open && close;
  if (sized) {
    out += "\\left";
    out += *open;
  } else {
    math_symbols::render_run_text(n.open, out);
  }
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    if (i > 0) out += separator;
    render_node(n.children[i], out);
  }
  if (sized) {
    out += "\\right";
    out += *close;
  } else {
    math_symbols::render_run_text(n.close, out);
  }
}

void in_braces(const MmlNode& node, std::string& out) {
  out += '{';
  render_node(node, out);
  out += '}';
}

}  // namespace

void render_node(const MmlNode& node, std::string& out) {
  std::visit(Overloaded{
                 [&](const MmlNode::Latex& n) { out += n.text; },
                 [&](const MmlNode::Token& n) { math_symbols::render_run_text(n.text, out); },
                 [&](const MmlNode::Text& n) { write_text_mode(n.text, out); },
                 [&](const MmlNode::Space&) { out += ' '; },
                 [&](const MmlNode::Frac& n) {
                   out += "\\frac";
                   in_braces(*n.numerator, out);
                   in_braces(*n.denominator, out);
                 },
                 [&](const MmlNode::Sup& n) {
                   render_arg(*n.base, out);
                   out += '^';
                   in_braces(*n.superscript, out);
                 },
                 [&](const MmlNode::Sub& n) {
                   render_arg(*n.base, out);
                   out += '_';
                   in_braces(*n.subscript, out);
                 },
                 [&](const MmlNode::SubSup& n) {
                   render_arg(*n.base, out);
                   out += '_';
                   in_braces(*n.subscript, out);
                   out += '^';
                   in_braces(*n.superscript, out);
                 },
                 [&](const MmlNode::Sqrt& n) {
                   out += "\\sqrt";
                   in_braces(*n.body, out);
                 },
                 [&](const MmlNode::Root& n) {
                   out += "\\sqrt[";
                   render_node(*n.index, out);
                   out += ']';
                   in_braces(*n.base, out);
                 },
                 [&](const MmlNode::Fenced& n) { write_fenced(n, out); },
                 [&](const MmlNode::Under& n) { write_under(n, out); },
                 [&](const MmlNode::Over& n) { write_over(n, out); },
                 [&](const MmlNode::UnderOver& n) {
                   out += "\\overset";
                   in_braces(*n.overscript, out);
                   out += "{\\underset";
                   in_braces(*n.underscript, out);
                   in_braces(*n.base, out);
                   out += '}';
                 },
                 [&](const MmlNode::Phantom& n) {
                   out += "\\phantom";
                   in_braces(*n.body, out);
                 },
                 [&](const MmlNode::Table& n) {
                   out += "\\begin{matrix}";
                   for (std::size_t r = 0; r < n.rows.size(); ++r) {
                     if (r > 0) out += " \\\\ ";
                     for (std::size_t c = 0; c < n.rows[r].size(); ++c) {
                       if (c > 0) out += " & ";
                       render_node(n.rows[r][c], out);
                     }
                   }
                   out += "\\end{matrix}";
                 },
                 [&](const MmlNode::Row& n) {
                   for (const auto& child : n.children) render_node(child, out);
                 },
             },
             node.value);
}

std::string render_nodes(const MmlList& nodes) {
  std::string out;
  for (const auto& node : nodes) render_node(node, out);
  return out;
}

void render_arg(const MmlNode& node, std::string& out) {
  const std::string s = written(node);
  const std::string_view t = utils::trim_unicode_white_space(s);
  if (t.empty()) {
    out += "{}";
  } else if (only_char(t) || is_control_word(t) || is_braced_group(t)) {
    out += s;
  } else {
    out += '{';
    out += t;
    out += '}';
  }
}

bool base_is_single_glyph(const MmlNode& node) { return single_glyph(written(node)); }

std::optional<std::string> script_leaf_text(const MmlNode& node) {
  const MmlNode* at = &node;
  while (const auto* row = std::get_if<MmlNode::Row>(&at->value)) {
    if (row->children.size() != 1) return std::nullopt;
    at = &row->children.front();
  }
  if (const auto* token = std::get_if<MmlNode::Token>(&at->value))
    return std::string(utils::trim_unicode_white_space(token->text));
  return std::nullopt;
}

std::optional<std::string> fence_chr_to_latex(std::string_view fence) {
  if (fence.empty()) return ".";
  const auto c = only_char(fence);
  if (!c) return std::nullopt;
  switch (*c) {
    case '(': case ')': case '[': case ']': case '/': case '|': return std::string(fence);
    case '{': return "\\{";
    case '}': return "\\}";
    case '\\': return "\\backslash ";
    case 0x2223: return "|";
    case 0x2016: case 0x2225: return "\\|";
    case 0x2329: case 0x27E8: return "\\langle ";
    case 0x232A: case 0x27E9: return "\\rangle ";
    case 0x230A: return "\\lfloor ";
    case 0x230B: return "\\rfloor ";
    case 0x2308: return "\\lceil ";
    case 0x2309: return "\\rceil ";
    default: return std::nullopt;
  }
}

std::string_view strip_style_wrapper(std::string_view latex) {
  constexpr std::string_view kDisplay = "{\\displaystyle";
  constexpr std::string_view kText = "{\\textstyle";
  constexpr std::string_view kScript = "{\\scriptstyle";
  std::optional<std::string_view> inside;
  if (latex.starts_with(kDisplay) && latex.size() > kDisplay.size() && latex.ends_with('}')) {
    inside = latex.substr(kDisplay.size(), latex.size() - kDisplay.size() - 1);
  } else if (latex.size() < kText.size()) {
    return latex;
  } else if (latex.starts_with(kText)) {
    if (latex == kText) return latex;
    if (latex.ends_with('}')) inside = latex.substr(kText.size(), latex.size() - kText.size() - 1);
  } else if (latex.size() > 12 && latex.starts_with(kScript)) {
    if (latex == kScript) return latex;
    if (latex.ends_with('}')) inside = latex.substr(kScript.size(), latex.size() - kScript.size() - 1);
  }
  if (!inside) return latex;
  std::size_t depth = 1;
  for (char c : *inside) {
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return latex;
  }
  return utils::trim_unicode_white_space(*inside);
}

}  // namespace zembra::extraction::mathml
