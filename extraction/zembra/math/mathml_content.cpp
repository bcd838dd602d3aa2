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

[[gnu::noinline]] Result<std::string> convert_matrix(xml::Node node, SecurityBudget& budget) {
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

[[gnu::noinline]] Result<std::string> convert_piecewise(xml::Node node, SecurityBudget& budget) {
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

struct ApplyParts {
  xml::Node op;
  std::string name;  // the operator's local name, lowered
  std::vector<xml::Node> arguments;
  xml::Node bvar, degree, uplimit, lowlimit;
};

// The operator (the first element child), the qualifiers by slot (a later one replaces an
// earlier one) and the arguments.
[[gnu::noinline]] ApplyParts gather(xml::Node apply) {
  ApplyParts parts;
  for (const xml::Node child : apply.children()) {
    if (!child.is_element()) continue;
    if (!parts.op) {
      parts.op = child;
      parts.name = lower_local_name(child);
      continue;
    }
    const std::string name = lower_local_name(child);
    if (name == "bvar") parts.bvar = child;
    else if (name == "degree") parts.degree = child;
    else if (name == "uplimit") parts.uplimit = child;
    else if (name == "lowlimit" || name == "condition") parts.lowlimit = child;
    else parts.arguments.push_back(child);
  }
  return parts;
}

[[gnu::noinline]] Result<std::string> qualifier_text(xml::Node node, SecurityBudget& budget) {
  if (!node) return std::string();
  return joined(ZEMBRA_TRY(convert_element_children(node, budget)), "");
}

struct Qualifiers {
  std::string degree, variable, lower, upper;
};

[[gnu::noinline]] std::string write_application(const std::string& name, const std::vector<std::string>& args,
                                                const Qualifiers& q) {
  if (const auto infix = look_up(kInfix, name)) {
    if (name == "minus" && args.size() == 1) return "-" + args[0];
    return joined(args, *infix);
  }
  if (const auto function = look_up(kFunctions, name))
    return std::string(*function) + "\\left(" + joined(args, ", ") + "\\right)";
  if (name == "power" && args.size() == 2) return args[0] + "^{" + args[1] + "}";
  if (name == "root") {
    const std::string radicand = args.empty() ? std::string() : args[0];
    if (q.degree.empty() || q.degree == "2") return "\\sqrt{" + radicand + "}";
    return "\\sqrt[" + q.degree + "]{" + radicand + "}";
  }
  if (name == "diff") {
    const std::string body = joined(args, "");
    if (q.variable.empty()) return "\\frac{d}{dx}" + body;
    return "\\frac{d}{d" + q.variable + "}" + body;
  }
  if (name == "sum" || name == "int" || name == "product") {
    std::string out = name == "sum" ? "\\sum" : name == "int" ? "\\int" : "\\prod";
    if (!q.lower.empty()) {
      out += "_{" + (q.variable.empty() ? q.lower : q.variable + "=" + q.lower) + "}";
    } else if (!q.variable.empty()) {
      out += "_{" + q.variable + "}";
    }
    if (!q.upper.empty()) out += "^{" + q.upper + "}";
    out += " " + joined(args, "");
    if (name == "int" && !q.variable.empty()) out += "\\,d" + q.variable;
    return out;
  }
  if (name == "factorial") return joined(args, "") + "!";
  if (name == "floor") return "\\lfloor " + joined(args, ", ") + "\\rfloor";
  if (name == "ceiling") return "\\lceil " + joined(args, ", ") + "\\rceil";
  if (name == "abs") return "\\left|" + joined(args, ", ") + "\\right|";
  return "\\operatorname{" + name + "}\\left(" + joined(args, ", ") + "\\right)";
}

[[gnu::noinline]] Result<std::string> convert_identifier(xml::Node node, SecurityBudget& budget) {
  const std::string text = ZEMBRA_TRY(collect_text(node, budget));
  std::string out;
  math_symbols::render_run_text(utils::trim_unicode_white_space(text), out);
  return out;
}

[[gnu::noinline]] Result<std::string> convert_own_text(xml::Node node, SecurityBudget& budget) {
  const std::string text = ZEMBRA_TRY(collect_text(node, budget));
  return std::string(utils::trim_unicode_white_space(text));
}

[[gnu::noinline]] Result<std::string> convert_set(xml::Node node, SecurityBudget& budget) {
  return "\\{" + joined(ZEMBRA_TRY(convert_element_children(node, budget)), ", ") + "\\}";
}

[[gnu::noinline]] Result<std::string> convert_list(xml::Node node, SecurityBudget& budget) {
  return "\\left(" + joined(ZEMBRA_TRY(convert_element_children(node, budget)), ", ") + "\\right)";
}

constexpr Entry kConstants[] = {
    {"pi", "\\pi"},           {"infinity", "\\infty"}, {"emptyset", "\\emptyset"}, {"imaginaryi", "i"},
    {"exponentiale", "e"},    {"true", "\\text{true}"}, {"false", "\\text{false}"},
};

using Converter = Result<std::string> (*)(xml::Node, SecurityBudget&);

struct ConverterEntry {
  std::string_view name;
  Converter convert;
};

constexpr ConverterEntry kConverters[] = {
    {"ci", convert_identifier}, {"cn", convert_identifier},      {"csymbol", convert_identifier},
    {"apply", convert_apply},   {"set", convert_set},            {"list", convert_list},
    {"matrix", convert_matrix}, {"vector", convert_matrix},      {"piecewise", convert_piecewise},
};

// The converter of an element; its frame stays small, since content markup recurses through it.
Converter converter_for(xml::Node node, std::string_view& constant) {
  const std::string name = lower_local_name(node);
  for (const auto& entry : kConstants) {
    if (entry.name == name) {
      constant = entry.latex;
      return nullptr;
    }
  }
  for (const auto& entry : kConverters)
    if (entry.name == name) return entry.convert;
  return convert_own_text;
}

}  // namespace

Result<std::string> convert_content_node(xml::Node node, SecurityBudget& budget) {
  ZEMBRA_TRY_VOID(budget.step_iteration());
  // Content markup nests through this function; the depth is charged as the presentation reader
  // charges it, so deep content cannot exhaust the stack.
  ZEMBRA_TRY_VOID(budget.step_in());
  Result<std::string> converted = std::string();
  if (node.is_element() && !node.local_name().empty()) {
    std::string_view constant;
    const Converter convert = converter_for(node, constant);
    converted = convert ? convert(node, budget) : Result<std::string>(std::string(constant));
  }
  budget.step_out();
  return converted;
}

Result<std::string> convert_apply(xml::Node apply, SecurityBudget& budget) {
  ZEMBRA_TRY_VOID(budget.step_iteration());
  ApplyParts parts = gather(apply);
  if (!parts.op) return std::string();
  std::vector<std::string> args;
  for (const xml::Node node : parts.arguments) args.push_back(ZEMBRA_TRY(convert_content_node(node, budget)));
  Qualifiers qualifiers;
  if (parts.name == "root") {
    qualifiers.degree = ZEMBRA_TRY(qualifier_text(parts.degree, budget));
  } else if (parts.name == "diff") {
    qualifiers.variable = ZEMBRA_TRY(qualifier_text(parts.bvar, budget));
  } else if (parts.name == "sum" || parts.name == "int" || parts.name == "product") {
    qualifiers.lower = ZEMBRA_TRY(qualifier_text(parts.lowlimit, budget));
    qualifiers.variable = ZEMBRA_TRY(qualifier_text(parts.bvar, budget));
    qualifiers.upper = ZEMBRA_TRY(qualifier_text(parts.uplimit, budget));
  }
  return write_application(parts.name, args, qualifiers);
}

}  // namespace zembra::extraction::mathml
