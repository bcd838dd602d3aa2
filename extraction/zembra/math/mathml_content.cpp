// Content MathML (operators applied to arguments) straight into LaTeX text. No precedence and
// no brackets are added around nested applications.

#include <array>
#include <utility>

#include "zembra/math/mathml.hpp"
#include "zembra/math/symbols.hpp"
#include "zembra/utils/text.hpp"

namespace zembra::extraction::mathml {
namespace {

struct Entry {
  std::string_view name;
  std::string_view latex;
};

constexpr std::array<Entry, 24> kInfix = {{
    {"plus", "+"},
    {"minus", "-"},
    {"times", " \\times "},
    {"divide", " \\div "},
    {"eq", "="},
    {"neq", " \\ne "},
    {"lt", " < "},
    {"gt", " > "},
    {"leq", " \\le "},
    {"geq", " \\ge "},
    {"equivalent", " \\equiv "},
    {"approx", " \\approx "},
    {"and", " \\land "},
    {"or", " \\lor "},
    {"implies", " \\implies "},
    {"in", " \\in "},
    {"notin", " \\notin "},
    {"subset", " \\subset "},
    {"prsubset", " \\subsetneq "},
    {"union", " \\cup "},
    {"intersect", " \\cap "},
    {"setdiff", " \\setminus "},
    {"cartesianproduct", " \\times "},
    {"compose", " \\circ "},
}};

constexpr std::array<Entry, 19> kFunctions = {{
    {"sin", "\\sin"},   {"cos", "\\cos"},   {"tan", "\\tan"},       {"sec", "\\sec"},       {"csc", "\\csc"},
    {"cot", "\\cot"},   {"arcsin", "\\arcsin"}, {"arccos", "\\arccos"}, {"arctan", "\\arctan"}, {"sinh", "\\sinh"},
    {"cosh", "\\cosh"}, {"tanh", "\\tanh"}, {"exp", "\\exp"},       {"ln", "\\ln"},         {"log", "\\log"},
    {"det", "\\det"},   {"gcd", "\\gcd"},   {"max", "\\max"},       {"min", "\\min"},
}};

template <std::size_t N>
std::optional<std::string_view> look_up(const std::array<Entry, N>& table, std::string_view name) {
  for (const auto& entry : table)
    if (entry.name == name) return entry.latex;
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

Result<std::vector<std::string>> convert_element_children(xml::Node node, SecurityBudget& budget) {
  std::vector<std::string> parts;
  for (const xml::Node child : node.children())
    if (child.is_element()) parts.push_back(ZEMBRA_TRY(convert_content_node(child, budget)));
  return parts;
}

bool has_element_child(xml::Node node) {
  for (const xml::Node child : node.children())
    if (child.is_element()) return true;
  return false;
}

Result<std::string> convert_matrix(xml::Node node, SecurityBudget& budget) {
  std::vector<std::string> rows;
  for (const xml::Node row : node.children()) {
    if (!row.is_element()) continue;
    if (has_element_child(row)) {
      rows.push_back(joined(ZEMBRA_TRY(convert_element_children(row, budget)), " & "));
    } else {
      rows.push_back(ZEMBRA_TRY(convert_content_node(row, budget)));
    }
  }
  return "\\begin{pmatrix}" + joined(rows, " \\\\ ") + "\\end{pmatrix}";
}

Result<std::string> convert_piecewise(xml::Node node, SecurityBudget& budget) {
  std::vector<std::string> pieces;
  for (const xml::Node piece : node.children()) {
    if (!piece.is_element()) continue;
    const std::vector<std::string> parts = ZEMBRA_TRY(convert_element_children(piece, budget));
    if (lower_local_name(piece) == "otherwise")
      pieces.push_back(joined(parts, "") + " & \\text{otherwise}");
    else
      pieces.push_back(joined(parts, " & \\text{if }"));
  }
  return "\\begin{cases}" + joined(pieces, " \\\\ ") + "\\end{cases}";
}

Result<std::string> convert_by_name(xml::Node node, SecurityBudget& budget) {
  if (!node.is_element() || node.local_name().empty()) return std::string();
  const std::string name = lower_local_name(node);
  if (name == "ci" || name == "cn" || name == "csymbol") {
    const std::string text = ZEMBRA_TRY(collect_text(node, budget));
    std::string out;
    math_symbols::render_run_text(utils::trim_unicode_white_space(text), out);
    return out;
  }
  if (name == "pi") return std::string("\\pi");
  if (name == "infinity") return std::string("\\infty");
  if (name == "emptyset") return std::string("\\emptyset");
  if (name == "imaginaryi") return std::string("i");
  if (name == "exponentiale") return std::string("e");
  if (name == "true") return std::string("\\text{true}");
  if (name == "false") return std::string("\\text{false}");
  if (name == "apply") return convert_apply(node, budget);
  if (name == "set") return "\\{" + joined(ZEMBRA_TRY(convert_element_children(node, budget)), ", ") + "\\}";
  if (name == "list")
    return "\\left(" + joined(ZEMBRA_TRY(convert_element_children(node, budget)), ", ") + "\\right)";
  if (name == "matrix" || name == "vector") return convert_matrix(node, budget);
  if (name == "piecewise") return convert_piecewise(node, budget);
  const std::string text = ZEMBRA_TRY(collect_text(node, budget));
  return std::string(utils::trim_unicode_white_space(text));
}

}  // namespace

Result<std::string> convert_content_node(xml::Node node, SecurityBudget& budget) {
  ZEMBRA_TRY_VOID(budget.step_iteration());
  // Content markup nests through this function; the depth is charged as the presentation reader
  // charges it, so deep content cannot exhaust the stack.
  ZEMBRA_TRY_VOID(budget.step_in());
  auto converted = convert_by_name(node, budget);
  budget.step_out();
  return converted;
}

Result<std::string> convert_apply(xml::Node apply, SecurityBudget& budget) {
  ZEMBRA_TRY_VOID(budget.step_iteration());
  xml::Node op;
  std::vector<xml::Node> argument_nodes;
  xml::Node bvar, degree, uplimit, lowlimit;
  for (const xml::Node child : apply.children()) {
    if (!child.is_element()) continue;
    if (!op) {
      op = child;
      continue;
    }
    const std::string name = lower_local_name(child);
    if (name == "bvar") bvar = child;
    else if (name == "degree") degree = child;
    else if (name == "uplimit") uplimit = child;
    else if (name == "lowlimit" || name == "condition") lowlimit = child;
    else argument_nodes.push_back(child);
  }
  if (!op) return std::string();
  const std::string name = lower_local_name(op);

  std::vector<std::string> args;
  for (const xml::Node node : argument_nodes) args.push_back(ZEMBRA_TRY(convert_content_node(node, budget)));
  const auto qualifier = [&](xml::Node node) -> Result<std::string> {
    if (!node) return std::string();
    return joined(ZEMBRA_TRY(convert_element_children(node, budget)), "");
  };

  if (const auto infix = look_up(kInfix, name)) {
    if (name == "minus" && args.size() == 1) return "-" + args[0];
    return joined(args, *infix);
  }
  if (const auto function = look_up(kFunctions, name))
    return std::string(*function) + "\\left(" + joined(args, ", ") + "\\right)";
  if (name == "power" && args.size() == 2) return args[0] + "^{" + args[1] + "}";
  if (name == "root") {
    const std::string radicand = args.empty() ? std::string() : args[0];
    const std::string index = ZEMBRA_TRY(qualifier(degree));
    if (index.empty() || index == "2") return "\\sqrt{" + radicand + "}";
    return "\\sqrt[" + index + "]{" + radicand + "}";
  }
  if (name == "diff") {
    const std::string variable = ZEMBRA_TRY(qualifier(bvar));
    const std::string body = joined(args, "");
    if (variable.empty()) return "\\frac{d}{dx}" + body;
    return "\\frac{d}{d" + variable + "}" + body;
  }
  if (name == "sum" || name == "int" || name == "product") {
    std::string out = name == "sum" ? "\\sum" : name == "int" ? "\\int" : "\\prod";
    const std::string lower = ZEMBRA_TRY(qualifier(lowlimit));
    const std::string variable = ZEMBRA_TRY(qualifier(bvar));
    const std::string upper = ZEMBRA_TRY(qualifier(uplimit));
    if (!lower.empty()) {
      out += "_{" + (variable.empty() ? lower : variable + "=" + lower) + "}";
    } else if (!variable.empty()) {
      out += "_{" + variable + "}";
    }
    if (!upper.empty()) out += "^{" + upper + "}";
    out += " " + joined(args, "");
    if (name == "int" && !variable.empty()) out += "\\,d" + variable;
    return out;
  }
  if (name == "factorial") return joined(args, "") + "!";
  if (name == "floor") return "\\lfloor " + joined(args, ", ") + "\\rfloor";
  if (name == "ceiling") return "\\lceil " + joined(args, ", ") + "\\rceil";
  if (name == "abs") return "\\left|" + joined(args, ", ") + "\\right|";
  return "\\operatorname{" + name + "}\\left(" + joined(args, ", ") + "\\right)";
}

}  // namespace zembra::extraction::mathml
