// Reading OMML into MathNode trees, event by event from the caller's pull reader.

#include <array>

#include "zembra/math/omml.hpp"
#include "zembra/utils/xml_utils.hpp"
#include "zembra/xml/chars.hpp"

namespace zembra::extraction::docx::math {
namespace {

using xml::Event;
using xml::EventKind;

// One iteration step, then the next event. A failed read reads as end of input.
Status next(xml::PullReader& reader, SecurityBudget& budget, Event& event) {
  ZEMBRA_TRY_VOID(budget.step_iteration());
  if (!reader.read(event)) event = Event{};
  return {};
}

// The properties a construct's property container can set, with the defaults of the constructs.
struct Properties {
  FractionType fraction_type = FractionType::Bar;
  bool deg_hide = false;  // a degree is shown unless the properties hide it
  std::string chr;
  bool sub_hide = false;
  bool sup_hide = false;
  std::string beg_chr = "(";
  std::string end_chr = ")";
  std::string sep_chr = "|";
  bool top = true;
};

// An on/off property: present without a value it is on; "0", "off" and "false" are off, every
// other value is on.
bool on_off(const std::optional<std::string>& value) {
  return !value || (*value != "0" && *value != "off" && *value != "false");
}

void apply_property(std::string_view container, const Event& tag, Properties& properties) {
  const std::string_view name = tag.name;
  if (container == "m:fPr") {
    if (name != "m:type") return;
    if (const auto value = get_m_val(tag)) {
      properties.fraction_type = *value == "noBar" ? FractionType::NoBar
                                 : *value == "lin" ? FractionType::Lin
                                 : *value == "skw" ? FractionType::Skw
                                                   : FractionType::Bar;
    }
  } else if (container == "m:radPr") {
    if (name == "m:degHide") properties.deg_hide = on_off(get_m_val(tag));
  } else if (container == "m:naryPr") {
    if (name == "m:chr") {
      if (auto value = get_m_val(tag)) properties.chr = std::move(*value);
    } else if (name == "m:subHide") {
      properties.sub_hide = on_off(get_m_val(tag));
    } else if (name == "m:supHide") {
      properties.sup_hide = on_off(get_m_val(tag));
    }
  } else if (container == "m:accPr") {
    if (name == "m:chr")
      if (auto value = get_m_val(tag)) properties.chr = std::move(*value);
  } else if (container == "m:barPr") {
    if (name == "m:pos")
      if (const auto value = get_m_val(tag)) properties.top = *value != "bot";
  } else if (container == "m:dPr") {
    std::string* target = name == "m:begChr"   ? &properties.beg_chr
                          : name == "m:endChr" ? &properties.end_chr
                          : name == "m:sepChr" ? &properties.sep_chr
                                               : nullptr;
    if (target)
      if (auto value = get_m_val(tag)) *target = std::move(*value);
  }
}

// Reads a property container up to its end tag. Iteration steps only, no depth steps.
Status read_properties(xml::PullReader& reader, std::string_view container, Properties& properties,
                       SecurityBudget& budget) {
  Event event;
  while (true) {
    ZEMBRA_TRY_VOID(next(reader, budget, event));
    switch (event.kind) {
      case EventKind::Eof: return {};
      case EventKind::End:
        if (event.name == container) return {};
        break;
      case EventKind::Start:
      case EventKind::Empty: apply_property(container, event, properties); break;
      default: break;
    }
  }
}

struct ConstructSpec {
  std::string_view name;
  std::array<std::string_view, 3> arguments;  // the argument element of each slot
  std::string_view skipped;                   // property container consumed unread
  std::string_view properties;                // property container read
  bool rows_of_e = false;                     // every "m:e" is appended as a new list
};

struct Slots {
  std::array<NodeList, 3> slot;
  std::vector<NodeList> rows;
  Properties properties;
};

// The loop every construct reads its element with.
Status read_construct(xml::PullReader& reader, const ConstructSpec& spec, Slots& slots, SecurityBudget& budget) {
  Event event;
  while (true) {
    ZEMBRA_TRY_VOID(next(reader, budget, event));
    if (event.kind == EventKind::Eof) return {};
    if (event.kind == EventKind::End) {
      budget.step_out();
      if (event.name == spec.name) return {};
      continue;
    }
    if (event.kind != EventKind::Start) continue;
    ZEMBRA_TRY_VOID(budget.step_in());
    const std::string name(event.name);  // the event's views end with the next read
    if (spec.rows_of_e && name == "m:e") {
      slots.rows.push_back(ZEMBRA_TRY(collect_children(reader, name, budget)));
      continue;
    }
    bool argument = false;
    for (std::size_t i = 0; i < spec.arguments.size(); ++i) {
      if (!spec.arguments[i].empty() && name == spec.arguments[i]) {
        slots.slot[i] = ZEMBRA_TRY(collect_children(reader, name, budget));
        argument = true;
        break;
      }
    }
    if (argument) continue;
    if (!spec.skipped.empty() && name == spec.skipped) {
      skip_to_end(reader, name);
      budget.step_out();
    } else if (!spec.properties.empty() && name == spec.properties) {
      ZEMBRA_TRY_VOID(read_properties(reader, name, slots.properties, budget));
      budget.step_out();
    }
    // Any other start tag is passed over by itself: its content is read on in this loop.
  }
}

constexpr ConstructSpec kSup{"m:sSup", {"m:e", "m:sup", ""}, "m:sSupPr", ""};
constexpr ConstructSpec kSub{"m:sSub", {"m:e", "m:sub", ""}, "m:sSubPr", ""};
constexpr ConstructSpec kSubSup{"m:sSubSup", {"m:e", "m:sub", "m:sup"}, "m:sSubSupPr", ""};
constexpr ConstructSpec kPre{"m:sPre", {"m:e", "m:sub", "m:sup"}, "m:sPrePr", ""};
constexpr ConstructSpec kFraction{"m:f", {"m:num", "m:den", ""}, "", "m:fPr"};
constexpr ConstructSpec kRadical{"m:rad", {"m:deg", "m:e", ""}, "", "m:radPr"};
constexpr ConstructSpec kNary{"m:nary", {"m:sub", "m:sup", "m:e"}, "", "m:naryPr"};
constexpr ConstructSpec kFunction{"m:func", {"m:fName", "m:e", ""}, "m:funcPr", ""};
constexpr ConstructSpec kAccent{"m:acc", {"m:e", "", ""}, "", "m:accPr"};
constexpr ConstructSpec kBar{"m:bar", {"m:e", "", ""}, "", "m:barPr"};
constexpr ConstructSpec kBorderBox{"m:borderBox", {"m:e", "", ""}, "m:borderBoxPr", ""};
constexpr ConstructSpec kLimLow{"m:limLow", {"m:e", "m:lim", ""}, "m:limLowPr", ""};
constexpr ConstructSpec kLimUpp{"m:limUpp", {"m:e", "m:lim", ""}, "m:limUppPr", ""};
constexpr ConstructSpec kEqArray{"m:eqArr", {"", "", ""}, "m:eqArrPr", "", true};
constexpr ConstructSpec kDelimiter{"m:d", {"", "", ""}, "", "m:dPr", true};

Result<Slots> read_slots(xml::PullReader& reader, const ConstructSpec& spec, SecurityBudget& budget,
                         std::string_view chr = {}) {
  Slots slots;
  slots.properties.chr = std::string(chr);
  ZEMBRA_TRY_VOID(read_construct(reader, spec, slots, budget));
  return slots;
}

// "m:r": the text of its "m:t" children.
Result<MathNode> read_run(xml::PullReader& reader, SecurityBudget& budget) {
  std::string text;
  bool in_text = false;
  Event event;
  while (true) {
    ZEMBRA_TRY_VOID(next(reader, budget, event));
    switch (event.kind) {
      case EventKind::Eof: return MathNode{MathNode::Run{std::move(text)}};
      case EventKind::Start:
        ZEMBRA_TRY_VOID(budget.step_in());
        if (event.name == "m:t") {
          in_text = true;
        } else if (event.name == "m:rPr") {
          skip_to_end(reader, "m:rPr");
          budget.step_out();
        }
        break;
      case EventKind::End:
        budget.step_out();
        if (event.name == "m:t") in_text = false;
        if (event.name == "m:r") return MathNode{MathNode::Run{std::move(text)}};
        break;
      case EventKind::Text:
        if (in_text) {
          std::string decoded;
          xml::append_normalized_text(decoded, event.text);
          ZEMBRA_TRY_VOID(budget.take_text(decoded.size()));
          text += decoded;
        }
        break;
      case EventKind::GeneralRef:
        if (in_text) {
          const std::string replacement = utils::xml_utils::resolve_general_ref(event.name);
          ZEMBRA_TRY_VOID(budget.add_content(replacement.size()));
          text += replacement;
        }
        break;
      default: break;
    }
  }
}

// "m:m": rows of cells. Start tags inside a row other than "m:e" are passed over without a depth
// step, so their end tags take none either; only the row's own end tag steps out.
Result<MathNode> read_matrix(xml::PullReader& reader, SecurityBudget& budget) {
  MathNode::Matrix matrix;
  Event event;
  while (true) {
    ZEMBRA_TRY_VOID(next(reader, budget, event));
    if (event.kind == EventKind::Eof) break;
    if (event.kind == EventKind::End) {
      budget.step_out();
      if (event.name == "m:m") break;
      continue;
    }
    if (event.kind != EventKind::Start) continue;
    ZEMBRA_TRY_VOID(budget.step_in());
    if (event.name == "m:mPr") {
      skip_to_end(reader, "m:mPr");
      budget.step_out();
      continue;
    }
    if (event.name != "m:mr") continue;
    std::vector<NodeList> row;
    while (true) {
      ZEMBRA_TRY_VOID(next(reader, budget, event));
      if (event.kind == EventKind::Eof) break;
      if (event.kind == EventKind::Start && event.name == "m:e") {
        ZEMBRA_TRY_VOID(budget.step_in());
        row.push_back(ZEMBRA_TRY(collect_children(reader, "m:e", budget)));
      } else if (event.kind == EventKind::End && event.name == "m:mr") {
        budget.step_out();
        break;
      }
    }
    matrix.rows.push_back(std::move(row));
    if (event.kind == EventKind::Eof) break;
  }
  return MathNode{std::move(matrix)};
}

// "m:box" and "m:phant": the contents of their "m:e" children, one after another.
[[gnu::noinline]] Result<MathNode> read_box(xml::PullReader& reader, std::string_view own_name,
                                            SecurityBudget& budget) {
  const std::string own(own_name);
  MathNode::Group group;
  Event event;
  while (true) {
    ZEMBRA_TRY_VOID(next(reader, budget, event));
    if (event.kind == EventKind::Eof) break;
    if (event.kind == EventKind::End) {
      budget.step_out();
      if (event.name == own) break;
      continue;
    }
    if (event.kind != EventKind::Start) continue;
    ZEMBRA_TRY_VOID(budget.step_in());
    if (event.name == "m:e") {
      NodeList nodes = ZEMBRA_TRY(collect_children(reader, "m:e", budget));
      for (auto& node : nodes) group.children.push_back(std::move(node));
    } else {
      const std::string name(event.name);
      skip_to_end(reader, name);
      budget.step_out();
    }
  }
  return MathNode{std::move(group)};
}

// One reader per construct, each in a frame of its own: the readers recurse through
// collect_children once per nesting level, so the frame of the dispatch must stay small.
using ElementReader = Result<MathNode> (*)(xml::PullReader&, std::string_view, SecurityBudget&);

[[gnu::noinline]] Result<MathNode> read_fraction(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kFraction, budget));
  return MathNode{MathNode::Fraction{std::move(s.slot[0]), std::move(s.slot[1]), s.properties.fraction_type}};
}

[[gnu::noinline]] Result<MathNode> read_delimiter(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kDelimiter, budget));
  return MathNode{MathNode::Delimiter{std::move(s.properties.beg_chr), std::move(s.properties.end_chr),
                                     std::move(s.properties.sep_chr), std::move(s.rows)}};
}

[[gnu::noinline]] Result<MathNode> read_radical(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kRadical, budget));
  return MathNode{MathNode::Radical{std::move(s.slot[0]), std::move(s.slot[1]), s.properties.deg_hide}};
}

[[gnu::noinline]] Result<MathNode> read_accent(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kAccent, budget, "\xCC\x82"));  // U+0302
  return MathNode{MathNode::Accent{std::move(s.properties.chr), std::move(s.slot[0])}};
}

[[gnu::noinline]] Result<MathNode> read_bar(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kBar, budget));
  return MathNode{MathNode::Bar{std::move(s.slot[0]), s.properties.top}};
}

[[gnu::noinline]] Result<MathNode> read_border_box(xml::PullReader& reader, std::string_view,
                                                   SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kBorderBox, budget));
  return MathNode{MathNode::BorderBox{std::move(s.slot[0])}};
}

[[gnu::noinline]] Result<MathNode> read_sup(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kSup, budget));
  return MathNode{MathNode::Sup{std::move(s.slot[0]), std::move(s.slot[1])}};
}

[[gnu::noinline]] Result<MathNode> read_sub_sup(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kSubSup, budget));
  return MathNode{MathNode::SubSup{std::move(s.slot[0]), std::move(s.slot[1]), std::move(s.slot[2])}};
}

[[gnu::noinline]] Result<MathNode> read_pre(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kPre, budget));
  return MathNode{MathNode::PreSubSup{std::move(s.slot[0]), std::move(s.slot[1]), std::move(s.slot[2])}};
}

[[gnu::noinline]] Result<MathNode> read_eq_array(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kEqArray, budget));
  return MathNode{MathNode::EqArray{std::move(s.rows)}};
}

[[gnu::noinline]] Result<MathNode> read_lim_low(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kLimLow, budget));
  return MathNode{MathNode::LimLow{std::move(s.slot[0]), std::move(s.slot[1])}};
}

[[gnu::noinline]] Result<MathNode> read_group(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  return MathNode{MathNode::Group{ZEMBRA_TRY(collect_children(reader, "m:oMath", budget))}};
}

// A reader that does not need the element's name, as an ElementReader.
template <Result<MathNode> (*Read)(xml::PullReader&, SecurityBudget&)>
Result<MathNode> unnamed(xml::PullReader& reader, std::string_view, SecurityBudget& budget) {
  return Read(reader, budget);
}

struct ElementEntry {
  std::string_view name;
  ElementReader read;
};

constexpr ElementEntry kElements[] = {
    {"m:r", unnamed<read_run>}, {"m:f", read_fraction},       {"m:d", read_delimiter},
    {"m:m", unnamed<read_matrix>}, {"m:rad", read_radical},   {"m:acc", read_accent},
    {"m:bar", read_bar},       {"m:box", read_box},          {"m:phant", read_box},
    {"m:borderBox", read_border_box}, {"m:sSup", read_sup}, {"m:sSub", unnamed<collect_ssub>},
    {"m:sSubSup", read_sub_sup}, {"m:sPre", read_pre},      {"m:nary", unnamed<collect_nary>},
    {"m:func", unnamed<collect_func>},     {"m:eqArr", read_eq_array},   {"m:limLow", read_lim_low},
    {"m:limUpp", unnamed<collect_limupp>}, {"m:oMath", read_group},
};

// The reader of the element whose start tag was just read, or nullptr when it is not one of
// ours (it is then skipped whole).
ElementReader element_reader(std::string_view name) {
  for (const auto& entry : kElements)
    if (entry.name == name) return entry.read;
  return nullptr;
}

}  // namespace

Result<NodeList> collect_children(xml::PullReader& reader, std::string_view end_name, SecurityBudget& budget) {
  const std::string end(end_name);
  NodeList nodes;
  Event event;
  while (true) {
    ZEMBRA_TRY_VOID(next(reader, budget, event));
    if (event.kind == EventKind::Eof) return nodes;
    if (event.kind == EventKind::End) {
      budget.step_out();
      if (event.name == end) return nodes;
      continue;
    }
    if (event.kind != EventKind::Start) continue;
    ZEMBRA_TRY_VOID(budget.step_in());
    const std::string name(event.name);
    if (const ElementReader read = element_reader(name)) {
      nodes.push_back(ZEMBRA_TRY(read(reader, name, budget)));
    } else {
      skip_to_end(reader, name);
      budget.step_out();
    }
  }
}

Result<MathNode> collect_nary(xml::PullReader& reader, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kNary, budget, "\xE2\x88\xAB"));
  return MathNode{MathNode::Nary{std::move(s.properties.chr), std::move(s.slot[0]), std::move(s.slot[1]),
                                 std::move(s.slot[2]), s.properties.sub_hide, s.properties.sup_hide}};
}

Result<MathNode> collect_func(xml::PullReader& reader, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kFunction, budget));
  return MathNode{MathNode::Function{std::move(s.slot[0]), std::move(s.slot[1])}};
}

Result<MathNode> collect_ssub(xml::PullReader& reader, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kSub, budget));
  return MathNode{MathNode::Sub{std::move(s.slot[0]), std::move(s.slot[1])}};
}

Result<MathNode> collect_limupp(xml::PullReader& reader, SecurityBudget& budget) {
  Slots s = ZEMBRA_TRY(read_slots(reader, kLimUpp, budget));
  return MathNode{MathNode::LimUpp{std::move(s.slot[0]), std::move(s.slot[1])}};
}

Status collect_acc_pr(xml::PullReader& reader, std::string& chr, SecurityBudget& budget) {
  Properties properties;
  properties.chr = chr;
  ZEMBRA_TRY_VOID(read_properties(reader, "m:accPr", properties, budget));
  chr = std::move(properties.chr);
  return {};
}

Status collect_delim_pr(xml::PullReader& reader, std::string& beg_chr, std::string& end_chr, std::string& sep_chr,
                        SecurityBudget& budget) {
  Properties properties;
  properties.beg_chr = beg_chr;
  properties.end_chr = end_chr;
  properties.sep_chr = sep_chr;
  ZEMBRA_TRY_VOID(read_properties(reader, "m:dPr", properties, budget));
  beg_chr = std::move(properties.beg_chr);
  end_chr = std::move(properties.end_chr);
  sep_chr = std::move(properties.sep_chr);
  return {};
}

Result<bool> collect_bar_pr(xml::PullReader& reader, SecurityBudget& budget) {
  Properties properties;
  ZEMBRA_TRY_VOID(read_properties(reader, "m:barPr", properties, budget));
  return properties.top;
}

std::optional<std::string> get_m_val(const xml::Event& tag) {
  for (const auto& attribute : tag.attributes)
    if (attribute.name == "m:val" || attribute.name == "val") return std::string(attribute.value);
  return std::nullopt;
}

void skip_to_end(xml::PullReader& reader, std::string_view name) {
  const std::string own(name);
  std::size_t open = 1;
  Event event;
  while (reader.read(event) && event.kind != EventKind::Eof) {
    if (event.kind == EventKind::Start && event.name == own) {
      ++open;
    } else if (event.kind == EventKind::End && event.name == own && --open == 0) {
      return;
    }
  }
}

}  // namespace zembra::extraction::docx::math
