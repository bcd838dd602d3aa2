// Writing MathNode trees as LaTeX, and the two entry points of the OMML converter.

#include <array>

#include "zembra/math/omml.hpp"
#include "zembra/math/symbols.hpp"
#include "zembra/utils/overloaded.hpp"
#include "zembra/utils/text.hpp"

namespace zembra::extraction::docx::math {
namespace {

using math_symbols::first_char;
using math_symbols::next_char;
using math_symbols::only_char;

using utils::Overloaded;

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    next_char(text, pos);
    ++count;
  }
  return count;
}

std::string_view nary_command(char32_t c) {
  switch (c) {
    case 0x220F: return "\\prod";
    case 0x2210: return "\\coprod";
    case 0x2211: return "\\sum";
    case 0x222B: return "\\int";
    case 0x222C: return "\\iint";
    case 0x222D: return "\\iiint";
    case 0x222E: return "\\oint";
    case 0x22C0: return "\\bigwedge";
    case 0x22C1: return "\\bigvee";
    case 0x22C2: return "\\bigcap";
    case 0x22C3: return "\\bigcup";
    default: return {};
  }
}

std::string_view accent_for(std::string_view chr) {
  const auto c = first_char(chr);
  if (!c) return "\\hat";
  switch (*c) {
    case 0x0300: return "\\grave";
    case 0x0301: return "\\acute";
    case 0x0303: case '~': return "\\tilde";
    case 0x0304: case 0x0305: case 0x00AF: case 0x203E: return "\\bar";
    case 0x0306: return "\\breve";
    case 0x0307: return "\\dot";
    case 0x0308: return "\\ddot";
    case 0x030C: return "\\check";
    case 0x20D7: case 0x2192: return "\\vec";
    default: return "\\hat";
  }
}

constexpr std::array<std::string_view, 24> kFunctionNames = {
    "ln", "sinh", "cosh", "tanh", "sin", "cos", "tan", "cot", "sec", "csc", "log", "exp",
    "lim", "max", "min", "sup", "inf", "det", "gcd", "deg", "dim", "hom", "ker", "arg"};

// A fraction part written linearly: braced unless it is at most one byte.
void linear_part(const NodeList& nodes, std::string& out) {
  const std::string text = render_nodes(nodes);
  if (text.size() <= 1) {
    out += text;
  } else {
    out += '{';
    out += text;
    out += '}';
  }
}

void braced(const NodeList& nodes, std::string& out) {
  out += '{';
  out += render_nodes(nodes);
  out += '}';
}

template <class Items, class Write>
void join(const Items& items, std::string_view separator, std::string& out, Write write) {
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    first = false;
    write(item);
  }
}

void render_node(const MathNode& node, std::string& out) {
  std::visit(
      Overloaded{
          [&](const MathNode::Run& n) { math_symbols::render_run_text(n.text, out); },
          [&](const MathNode::Sup& n) {
            render_group(n.base, out);
            out += "^";
            braced(n.sup, out);
          },
          [&](const MathNode::Sub& n) {
            render_group(n.base, out);
            out += "_";
            braced(n.sub, out);
          },
          [&](const MathNode::SubSup& n) {
            render_group(n.base, out);
            out += "_";
            braced(n.sub, out);
            out += "^";
            braced(n.sup, out);
          },
          [&](const MathNode::PreSubSup& n) {
            out += "{}_";
            braced(n.sub, out);
            out += "^";
            braced(n.sup, out);
            render_group(n.base, out);
          },
          [&](const MathNode::Fraction& n) {
            if (n.fraction_type == FractionType::Lin || n.fraction_type == FractionType::Skw) {
              linear_part(n.num, out);
              out += '/';
              linear_part(n.den, out);
              return;
            }
            out += n.fraction_type == FractionType::NoBar ? "\\binom" : "\\frac";
            braced(n.num, out);
            braced(n.den, out);
          },
          [&](const MathNode::Radical& n) {
            out += "\\sqrt";
            if (!n.deg_hide && !n.deg.empty()) {
              const std::string degree = render_nodes(n.deg);
              if (!degree.empty()) out += "[" + degree + "]";
            }
            braced(n.body, out);
          },
          [&](const MathNode::Nary& n) {
            bool command = false;
            if (const auto c = first_char(n.chr)) {
              const std::string_view name = nary_command(*c);
              command = !name.empty();
              out += command ? name : std::string_view(n.chr);
            }
            bool more = false;
            if (!n.sub_hide && !n.sub.empty()) {
              out += "_";
              braced(n.sub, out);
              more = true;
            }
            if (!n.sup_hide && !n.sup.empty()) {
              out += "^";
              braced(n.sup, out);
              more = true;
            }
            if (!n.body.empty()) {
              braced(n.body, out);
              more = true;
            }
            // A bare command word must not run into a letter written after it.
            if (command && !more) out += ' ';
          },
          [&](const MathNode::Delimiter& n) {
            out += "\\left" + delim_chr_to_latex(n.beg_chr);
            const std::string_view separator = n.sep_chr == "|" ? std::string_view(" \\mid ") : n.sep_chr;
            join(n.elements, separator, out, [&](const NodeList& element) { out += render_nodes(element); });
            out += "\\right" + delim_chr_to_latex(n.end_chr);
          },
          [&](const MathNode::Function& n) {
            const std::string name = render_nodes(n.name);
            const std::string_view trimmed = utils::trim_unicode_white_space(name);
            bool known = false;
            for (const auto candidate : kFunctionNames) known = known || trimmed == candidate;
            if (known) {
              out += '\\';
              out += trimmed;
            } else {
              out += "\\mathrm{" + name + "}";
            }
            braced(n.body, out);
          },
          [&](const MathNode::Accent& n) {
            out += accent_for(n.chr);
            braced(n.body, out);
          },
          [&](const MathNode::EqArray& n) {
            out += "\\begin{aligned}";
            join(n.rows, " \\\\ ", out, [&](const NodeList& row) { out += render_nodes(row); });
            out += "\\end{aligned}";
          },
          [&](const MathNode::LimLow& n) {
            out += "\\underset";
            braced(n.lim, out);
            braced(n.base, out);
          },
          [&](const MathNode::LimUpp& n) {
            out += "\\overset";
            braced(n.lim, out);
            braced(n.base, out);
          },
          [&](const MathNode::Bar& n) {
            out += n.top ? "\\overline" : "\\underline";
            braced(n.body, out);
          },
          [&](const MathNode::BorderBox& n) {
            out += "\\boxed";
            braced(n.body, out);
          },
          [&](const MathNode::Matrix& n) {
            out += "\\begin{matrix}";
            join(n.rows, " \\\\ ", out, [&](const std::vector<NodeList>& row) {
              join(row, " & ", out, [&](const NodeList& cell) { out += render_nodes(cell); });
            });
            out += "\\end{matrix}";
          },
          [&](const MathNode::Group& n) { out += render_nodes(n.children); },
      },
      node.value);
}

}  // namespace

std::string render_nodes(const NodeList& nodes) {
  std::string out;
  for (const auto& node : nodes) render_node(node, out);
  return out;
}

void render_group(const NodeList& nodes, std::string& out) {
  const std::string text = render_nodes(nodes);
  if (char_count(text) < 2 || text.front() == '{' || text.front() == '\\') {
    out += text;
  } else {
    out += '{';
    out += text;
    out += '}';
  }
}

std::string delim_chr_to_latex(std::string_view chr) {
  if (chr.empty()) return ".";
  if (chr == "{") return "\\{";
  if (chr == "}") return "\\}";
  if (chr == "\xE2\x80\x96") return "\\|";  // U+2016
  if (const auto c = only_char(chr)) {
    switch (*c) {
      case 0x2329: case 0x27E8: return "\\langle ";
      case 0x232A: case 0x27E9: return "\\rangle ";
      case 0x230A: return "\\lfloor ";
      case 0x230B: return "\\rfloor ";
      case 0x2308: return "\\lceil ";
      case 0x2309: return "\\rceil ";
      default: break;
    }
  }
  return std::string(chr);
}

Result<std::string> collect_and_convert_omath(xml::PullReader& reader, SecurityBudget& budget) {
  const NodeList nodes = ZEMBRA_TRY(collect_children(reader, "m:oMath", budget));
  return render_nodes(nodes);
}

Result<std::string> collect_and_convert_omath_para(xml::PullReader& reader, SecurityBudget& budget) {
  const NodeList nodes = ZEMBRA_TRY(collect_children(reader, "m:oMathPara", budget));
  std::vector<std::string> equations;
  for (const auto& node : nodes) {
    if (const auto* group = std::get_if<MathNode::Group>(&node.value)) {
      std::string text = render_nodes(group->children);
      if (!text.empty()) equations.push_back(std::move(text));
    }
  }
  if (equations.empty()) return render_nodes(nodes);
  std::string out;
  join(equations, " \\\\ ", out, [&](const std::string& equation) { out += equation; });
  return out;
}

}  // namespace zembra::extraction::docx::math
