#pragma once

// Office Math (OMML) to LaTeX. The reading half pulls events from the caller's XML reader,
// starting just inside an equation element, and builds a MathNode tree while charging every
// event, nesting level and text byte to the caller's SecurityBudget. The writing half turns the
// tree into one line of LaTeX without math delimiters.
//
// Element names are compared as written, prefix included ("m:sSup"): an equation whose math
// namespace is bound to another prefix is not recognised. Unknown elements are skipped at the
// content level and passed over inside a construct; missing arguments are empty and missing
// properties keep their defaults. A failed read of the XML reader ends the reading as end of
// input does: the reader keeps its failure, so the caller meets it on its next read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zembra/math/security_budget.hpp"
#include "zembra/result.hpp"
#include "zembra/xml/pull_reader.hpp"

namespace zembra::extraction::docx::math {

struct MathNode;
using NodeList = std::vector<MathNode>;

enum class FractionType : std::uint8_t { Bar, NoBar, Lin, Skw };

struct MathNode {
  struct Run { std::string text; };
  struct Sup { NodeList base, sup; };
  struct Sub { NodeList base, sub; };
  struct SubSup { NodeList base, sub, sup; };
  struct Fraction { NodeList num, den; FractionType fraction_type = FractionType::Bar; };
  struct Radical { NodeList deg, body; bool deg_hide = false; };
  struct Nary { std::string chr; NodeList sub, sup, body; bool sub_hide = false, sup_hide = false; };
  struct Delimiter { std::string beg_chr, end_chr, sep_chr; std::vector<NodeList> elements; };
  struct Function { NodeList name, body; };
  struct Accent { std::string chr; NodeList body; };
  struct EqArray { std::vector<NodeList> rows; };
  struct LimLow { NodeList base, lim; };
  struct LimUpp { NodeList base, lim; };
  struct Bar { NodeList body; bool top = true; };
  struct BorderBox { NodeList body; };
  struct Matrix { std::vector<std::vector<NodeList>> rows; };
  struct Group { NodeList children; };
  struct PreSubSup { NodeList base, sub, sup; };

  using Value = std::variant<Run, Sup, Sub, SubSup, Fraction, Radical, Nary, Delimiter, Function, Accent, EqArray,
                             LimLow, LimUpp, Bar, BorderBox, Matrix, Group, PreSubSup>;
  Value value;
};

// ---- reading ------------------------------------------------------------------------------------
// Each reader starts just after the start tag of its element (already read by the caller) and
// consumes everything up to and including the matching end tag.

// The nodes of the element `end_name` ("m:e", "m:oMath", ...).
Result<NodeList> collect_children(xml::PullReader& reader, std::string_view end_name, SecurityBudget& budget);
Result<MathNode> collect_nary(xml::PullReader& reader, SecurityBudget& budget);
Result<MathNode> collect_func(xml::PullReader& reader, SecurityBudget& budget);
Result<MathNode> collect_ssub(xml::PullReader& reader, SecurityBudget& budget);
Result<MathNode> collect_limupp(xml::PullReader& reader, SecurityBudget& budget);
// The property containers "m:accPr", "m:dPr" and "m:barPr": the values they set overwrite the
// ones passed in.
Status collect_acc_pr(xml::PullReader& reader, std::string& chr, SecurityBudget& budget);
Status collect_delim_pr(xml::PullReader& reader, std::string& beg_chr, std::string& end_chr, std::string& sep_chr,
                        SecurityBudget& budget);
Result<bool> collect_bar_pr(xml::PullReader& reader, SecurityBudget& budget);

// The raw value of the first "m:val" or "val" attribute of a start or empty-element tag.
std::optional<std::string> get_m_val(const xml::Event& tag);
// Consumes everything up to and including the end tag closing the element `name`. Charges
// nothing.
void skip_to_end(xml::PullReader& reader, std::string_view name);

// ---- writing ------------------------------------------------------------------------------------

std::string render_nodes(const NodeList& nodes);
// Appends the list, braced unless it writes as fewer than two characters or starts with "{" or
// a backslash.
void render_group(const NodeList& nodes, std::string& out);
// The LaTeX after "\left" or "\right" for a delimiter character ("." for none).
std::string delim_chr_to_latex(std::string_view chr);

// ---- entry points -------------------------------------------------------------------------------

// One equation: the reader stands just after the start tag "m:oMath".
Result<std::string> collect_and_convert_omath(xml::PullReader& reader, SecurityBudget& budget);
// An equation paragraph: the reader stands just after "m:oMathPara". Its equations are joined
// with " \\ ".
Result<std::string> collect_and_convert_omath_para(xml::PullReader& reader, SecurityBudget& budget);

}  // namespace zembra::extraction::docx::math
