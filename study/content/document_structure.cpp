#include "study/content/document_structure.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

#include "study/content/identifiers.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards::content {
namespace {

constexpr std::string_view kInvalidDocument = "invalid_card_document";
constexpr std::string_view kUnsupported = "unsupported_card_content";
constexpr std::string_view kInvalidStyle = "invalid_card_style";
constexpr std::string_view kImageReference = "invalid_image_reference";
constexpr std::string_view kAssetScheme = "study-asset://";

Unexpected<CommandError> document_error(std::string message) {
  return fail(std::string(kInvalidDocument), std::move(message));
}
Unexpected<CommandError> style_error(std::string message) {
  return fail(std::string(kInvalidStyle), std::move(message));
}

enum class Children {
  kBlocksAtLeastOne,       // doc, blockquote, tableCell, tableHeader
  kInline,                 // paragraph, heading: text or hardBreak
  kTextOnly,               // codeBlock
  kListItems,              // bulletList, orderedList
  kParagraphThenBlocks,    // listItem, taskItem
  kTaskItems,              // taskList
  kTableRows,              // table
  kTableCells,             // tableRow
  kLeaf,                   // image, horizontalRule, hardBreak, text
};

struct NodeRule {
  std::string_view type;
  bool block;
  std::vector<std::string_view> attributes;
  Children children;
};

const std::vector<NodeRule>& node_rules() {
  static const std::vector<NodeRule> rules = {
      {"doc", false, {"schemaVersion"}, Children::kBlocksAtLeastOne},
      {"paragraph", true, {"textAlign", "indent"}, Children::kInline},
      {"heading", true, {"textAlign", "indent", "level"}, Children::kInline},
      {"blockquote", true, {}, Children::kBlocksAtLeastOne},
      {"codeBlock", true, {"language"}, Children::kTextOnly},
      {"bulletList", true, {}, Children::kListItems},
      {"orderedList", true, {"start", "type"}, Children::kListItems},
      {"listItem", false, {}, Children::kParagraphThenBlocks},
      {"taskList", true, {"mode"}, Children::kTaskItems},
      {"taskItem", false, {"checked", "itemId"}, Children::kParagraphThenBlocks},
      {"table", true, {}, Children::kTableRows},
      {"tableRow", false, {}, Children::kTableCells},
      {"tableCell", false, {"colspan", "rowspan", "colwidth"}, Children::kBlocksAtLeastOne},
      {"tableHeader", false, {"colspan", "rowspan", "colwidth"}, Children::kBlocksAtLeastOne},
      {"image", true, {"src", "alt", "title", "assetId", "width", "height"}, Children::kLeaf},
      {"horizontalRule", true, {}, Children::kLeaf},
      {"hardBreak", false, {}, Children::kLeaf},
      {"text", false, {}, Children::kLeaf},
  };
  return rules;
}

const NodeRule* find_rule(std::string_view type) {
  for (const auto& rule : node_rules()) {
    if (rule.type == type) return &rule;
  }
  return nullptr;
}

bool children_ok(Children rule, const std::vector<std::string_view>& types) {
  auto all = [&](auto&& pred) { return std::all_of(types.begin(), types.end(), pred); };
  switch (rule) {
    case Children::kBlocksAtLeastOne:
      return !types.empty() && all(is_block_node);
    case Children::kInline:
      return all([](std::string_view t) { return t == "text" || t == "hardBreak"; });
    case Children::kTextOnly:
      return all([](std::string_view t) { return t == "text"; });
    case Children::kListItems:
      return !types.empty() && all([](std::string_view t) { return t == "listItem"; });
    case Children::kParagraphThenBlocks:
      return !types.empty() && types.front() == "paragraph" && all(is_block_node);
    case Children::kTaskItems:
      return !types.empty() && all([](std::string_view t) { return t == "taskItem"; });
    case Children::kTableRows:
      return !types.empty() && all([](std::string_view t) { return t == "tableRow"; });
    case Children::kTableCells:
      return !types.empty() &&
             all([](std::string_view t) { return t == "tableCell" || t == "tableHeader"; });
    case Children::kLeaf:
      return false;
  }
  return false;
}

std::string_view string_or_empty(const json::Value* value) {
  if (value == nullptr || !value->is_string()) return {};
  return value->get_ref<const std::string&>();
}

Result<void> validate_image_attributes(const json::Value& attrs) {
  const json::Value* asset = json::find_member(attrs, "assetId");
  if (asset == nullptr || !asset->is_string()) {
    return fail(std::string(kImageReference), "Every card image must refer to a locally imported image.");
  }
  const auto& asset_id = asset->get_ref<const std::string&>();
  VARNEL_TRY(validate_entity_id(asset_id, "asset"));
  const json::Value* src = json::find_member(attrs, "src");
  if (src == nullptr || !src->is_string() ||
      src->get_ref<const std::string&>() != std::string(kAssetScheme) + asset_id) {
    return fail(std::string(kImageReference), "The card image source does not match its local asset identifier.");
  }
  if (auto r = validate_optional_attribute_text(json::find_member(attrs, "alt"), 500, "image alternative text"); !r) {
    return r;
  }
  if (auto r = validate_optional_attribute_text(json::find_member(attrs, "title"), 500, "image title"); !r) return r;
  if (auto r = validate_optional_image_dimension(json::find_member(attrs, "width"), "width"); !r) return r;
  return validate_optional_image_dimension(json::find_member(attrs, "height"), "height");
}

Result<void> validate_text_and_marks(std::string_view type, const json::Value& node) {
  if (type == "text") {
    const json::Value* value = json::find_member(node, "text");
    if (value == nullptr || !value->is_string()) return document_error("A text node is missing its text value.");
    if (text::char_count_exceeds(value->get_ref<const std::string&>(), kMaxTextNodeChars)) {
      return fail("card_text_too_large", "A card text node is too large.");
    }
    if (json::find_member(node, "content") != nullptr) {
      return document_error("Text nodes cannot contain nested content.");
    }
    const json::Value* marks = json::find_member(node, "marks");
    if (marks == nullptr) return {};
    if (!marks->is_array()) return document_error("Card text formatting must be represented as a list.");
    std::set<std::string> seen;
    for (const auto& mark : *marks) {
      auto mark_type = VARNEL_TRY(validate_mark(mark));
      if (!seen.insert(mark_type).second) {
        return document_error("A text node contains the same formatting mark more than once.");
      }
    }
    if (seen.count("subscript") != 0 && seen.count("superscript") != 0) {
      return style_error("Text cannot be both subscript and superscript.");
    }
    return {};
  }
  if (json::find_member(node, "text") != nullptr) return document_error("Only text nodes may contain a text value.");
  if (json::find_member(node, "marks") != nullptr) return document_error("Only text may contain formatting marks.");
  return {};
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal syntax: optional sign, digits with an optional fraction, optional exponent.
bool is_decimal_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!all_digits(s.substr(i))) return false;
    return true;
  }
  return i == s.size();
}

}  // namespace

bool is_block_node(std::string_view type) {
  const NodeRule* rule = find_rule(type);
  return rule != nullptr && rule->block;
}

Result<void> validate_document(const json::Value& document) {
  if (!document.is_object()) return document_error("The card editor content is invalid.");
  const json::Value* type = json::find_member(document, "type");
  if (type == nullptr || !type->is_string() || type->get_ref<const std::string&>() != "doc") {
    return document_error("The card editor content is missing its document root.");
  }
  return validate_document_node(document, 0);
}

Result<void> validate_document_node(const json::Value& node, std::size_t depth) {
  if (depth > kMaxNodeDepth) return document_error("The card document is nested too deeply.");
  if (!node.is_object()) return document_error("Every card document node must be a JSON object.");
  const json::Value* type_value = json::find_member(node, "type");
  if (type_value == nullptr || !type_value->is_string()) {
    return document_error("A card document node is missing its type.");
  }
  const std::string& type = type_value->get_ref<const std::string&>();
  if (find_rule(type) == nullptr) {
    return fail(std::string(kUnsupported), "The card contains an unsupported content node: " + type + ".");
  }
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    if (key != "type" && key != "attrs" && key != "marks" && key != "content" && key != "text") {
      return document_error("The " + type + " node contains an unsupported property: " + key + ".");
    }
  }
  if (auto r = validate_node_attributes(type, json::find_member(node, "attrs")); !r) return r;
  if (auto r = validate_text_and_marks(type, node); !r) return r;

  const json::Value* content = json::find_member(node, "content");
  std::vector<std::string_view> child_types;
  if (content != nullptr) {
    if (!content->is_array()) return document_error("Card node content must be represented as a list.");
    child_types.reserve(content->size());
    for (const auto& child : *content) {
      if (auto r = validate_document_node(child, depth + 1); !r) return r;
      child_types.push_back(string_or_empty(json::find_member(child, "type")));
    }
  }
  return validate_child_structure(type, content != nullptr ? &child_types : nullptr);
}

Result<void> validate_child_structure(std::string_view type,
                                      const std::vector<std::string_view>* child_types) {
  const NodeRule* rule = find_rule(type);
  bool ok = true;
  if (rule == nullptr) {
    ok = false;
  } else if (rule->children == Children::kLeaf) {
    ok = child_types == nullptr;
  } else {
    static const std::vector<std::string_view> kNone;
    ok = children_ok(rule->children, child_types != nullptr ? *child_types : kNone);
  }
  if (ok) return {};
  return document_error("The " + std::string(type) + " node contains invalid nested content.");
}

Result<void> validate_node_attributes(std::string_view type, const json::Value* attrs) {
  if (attrs == nullptr) {
    if (type == "image") {
      return fail(std::string(kImageReference), "Every card image must refer to a locally imported image.");
    }
    return {};
  }
  if (!attrs->is_object()) return document_error("Card node attributes must be a JSON object.");
  const NodeRule* rule = find_rule(type);
  for (auto it = attrs->begin(); it != attrs->end(); ++it) {
    const auto& allowed = rule != nullptr ? rule->attributes : std::vector<std::string_view>{};
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
      return document_error("The " + std::string(type) + " node contains an unsupported attribute: " + it.key() +
                            ".");
    }
  }

  if (type == "image") {
    if (auto r = validate_image_attributes(*attrs); !r) return r;
  } else if (type == "doc") {
    if (const json::Value* version = json::find_member(*attrs, "schemaVersion")) {
      auto value = json::integer_value<std::int64_t>(*version);
      if (!value) return document_error("The rich-document schema version is invalid.");
      if (*value != 1 && *value != 2) {
        return fail(std::string(kUnsupported), "The card was created by a newer rich-document schema.");
      }
    }
  } else if (type == "heading") {
    const json::Value* level = json::find_member(*attrs, "level");
    if (level == nullptr) return style_error("Every card heading must specify a valid heading level.");
    auto value = json::integer_value<std::int64_t>(*level);
    if (!value) return style_error("Every card heading must specify a valid heading level.");
    if (*value < 1 || *value > 4) return style_error("Card headings must use levels one through four.");
  }

  if (const json::Value* indent = json::find_member(*attrs, "indent"); indent != nullptr && !indent->is_null()) {
    auto value = json::integer_value<std::int64_t>(*indent);
    if (!value) return style_error("The card indentation level is invalid.");
    if (*value < 0 || *value > 6) return style_error("Card indentation must be between zero and six levels.");
  }
  if (const json::Value* align = json::find_member(*attrs, "textAlign"); align != nullptr && !align->is_null()) {
    if (!align->is_string()) return style_error("The selected text alignment is invalid.");
    const auto& value = align->get_ref<const std::string&>();
    if (value != "left" && value != "right" && value != "center" && value != "justify") {
      return style_error("The card text alignment is invalid.");
    }
  }

  if (type == "taskList") {
    const json::Value* mode = json::find_member(*attrs, "mode");
    if (mode != nullptr && mode->is_string()) {
      const auto& value = mode->get_ref<const std::string&>();
      if (value != "ordinary" && value != "answer_key") return document_error("The checklist mode is invalid.");
    }
  } else if (type == "taskItem") {
    const json::Value* checked = json::find_member(*attrs, "checked");
    if (checked == nullptr || !checked->is_boolean()) {
      return document_error("Every checklist item must have a checked state.");
    }
    const json::Value* item_id = json::find_member(*attrs, "itemId");
    if (item_id != nullptr && !item_id->is_null()) {
      if (!item_id->is_string()) return document_error("The checklist item identity is invalid.");
      if (auto r = validate_entity_id(item_id->get_ref<const std::string&>(), "checklist item"); !r) return r;
    }
  } else if (type == "codeBlock") {
    return validate_optional_attribute_text(json::find_member(*attrs, "language"), 100, "code language");
  } else if (type == "orderedList") {
    if (const json::Value* start = json::find_member(*attrs, "start")) {
      auto value = json::integer_value<std::int64_t>(*start);
      if (!value) return document_error("The ordered-list start is invalid.");
      if (*value < 1 || *value > 1000000) return document_error("The ordered-list start is outside the supported range.");
    }
    return validate_optional_attribute_text(json::find_member(*attrs, "type"), 20, "ordered-list type");
  } else if (type == "tableCell" || type == "tableHeader") {
    if (auto r = validate_table_span(json::find_member(*attrs, "colspan"), "column span"); !r) return r;
    if (auto r = validate_table_span(json::find_member(*attrs, "rowspan"), "row span"); !r) return r;
    return validate_column_widths(json::find_member(*attrs, "colwidth"));
  }
  return {};
}

Result<void> validate_optional_image_dimension(const json::Value* value, std::string_view label) {
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_number()) return style_error("The image " + std::string(label) + " must be a number or null.");
  const double number = value->get<double>();
  if (!std::isfinite(number) || number < 1.0 || number > 10000.0) {
    return style_error("The image " + std::string(label) + " must be between 1 and 10,000 pixels.");
  }
  return {};
}

Result<void> validate_table_span(const json::Value* value, std::string_view label) {
  if (value == nullptr) return {};
  auto number = json::integer_value<std::int64_t>(*value);
  if (number && (*number < 1 || *number > 64)) {
    return document_error("The table " + std::string(label) + " must be between one and 64.");
  }
  return {};
}

Result<void> validate_column_widths(const json::Value* value) {
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_array()) return document_error("Table column widths must be a list or null.");
  if (value->size() > 64) return document_error("A table column width is outside the supported range.");
  for (const auto& width : *value) {
    auto number = json::integer_value<std::int64_t>(width);
    if (!number || *number < 1 || *number > 10000) {
      return document_error("A table column width is outside the supported range.");
    }
  }
  return {};
}

Result<void> validate_optional_attribute_text(const json::Value* value, std::size_t max_chars,
                                              std::string_view label) {
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_string()) return document_error("The " + std::string(label) + " must be text.");
  const auto& text_value = value->get_ref<const std::string&>();
  if (text::char_count_exceeds(text_value, max_chars) || text::has_control(text_value)) {
    return document_error("The " + std::string(label) + " is invalid.");
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Marks

Result<std::optional<std::string>> optional_string(const json::Value* value, std::string_view label) {
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return style_error("The selected " + std::string(label) + " is invalid.");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::string> validate_mark(const json::Value& mark) {
  if (!mark.is_object()) return document_error("Every text formatting mark must be a JSON object.");
  const json::Value* type_value = json::find_member(mark, "type");
  if (type_value == nullptr || !type_value->is_string()) {
    return document_error("A text formatting mark is missing its type.");
  }
  for (auto it = mark.begin(); it != mark.end(); ++it) {
    if (it.key() != "type" && it.key() != "attrs") {
      return document_error("The text formatting mark contains an unsupported property: " + it.key() + ".");
    }
  }
  const std::string& type = type_value->get_ref<const std::string&>();
  static const std::array<std::string_view, 10> kTypes = {"bold", "italic", "underline", "strike", "code",
                                                          "subscript", "superscript", "highlight",
                                                          "textStyle", "link"};
  if (std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end()) {
    return fail(std::string(kUnsupported), "The card contains unsupported text formatting: " + type + ".");
  }
  const json::Value* attrs = json::find_member(mark, "attrs");
  if (attrs != nullptr && !attrs->is_object() && !attrs->is_null()) {
    return document_error("Text formatting attributes must be a JSON object.");
  }
  const bool has_attrs = attrs != nullptr && attrs->is_object();

  std::vector<std::string_view> allowed;
  if (type == "highlight") allowed = {"color"};
  if (type == "textStyle") allowed = {"fontFamily", "fontSize", "color", "backgroundColor", "lineHeight"};
  if (type == "link") allowed = {"href", "target", "rel", "class"};
  if (has_attrs) {
    for (auto it = attrs->begin(); it != attrs->end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
        return document_error("The " + type + " formatting mark contains an unsupported attribute: " + it.key() +
                              ".");
      }
    }
  }
  static const json::Value kEmpty = json::Value::object();
  const json::Value& a = has_attrs ? *attrs : kEmpty;

  if (type == "link") {
    const json::Value* href = json::find_member(a, "href");
    if (!has_attrs || href == nullptr || !href->is_string()) {
      return fail("invalid_link", "The card link has no address.");
    }
    VARNEL_TRY(validate_link(href->get_ref<const std::string&>()));
    auto target = VARNEL_TRY(optional_string(json::find_member(a, "target"), "link target"));
    if (target && *target != "_blank") {
      return fail("invalid_link", "Card links may only open in a new external window.");
    }
    VARNEL_TRY(validate_optional_attribute_text(json::find_member(a, "rel"), 200, "link relationship"));
    VARNEL_TRY(validate_optional_attribute_text(json::find_member(a, "class"), 200, "link class"));
  } else if (type == "highlight") {
    auto color = VARNEL_TRY(optional_string(json::find_member(a, "color"), "highlight color"));
    if (color) {
      VARNEL_TRY(validate_css_color(*color, "highlight color"));
    }
  } else if (type == "textStyle") {
    struct Rule {
      std::string_view key;
      std::string_view label;
      Result<void> (*check)(std::string_view, std::string_view);
    };
    static const std::array<Rule, 5> kRules = {{
        {"fontFamily", "font family", [](std::string_view v, std::string_view) { return validate_font_family(v); }},
        {"fontSize", "font size", [](std::string_view v, std::string_view) { return validate_font_size(v); }},
        {"color", "text color", validate_css_color},
        {"backgroundColor", "background color", validate_css_color},
        {"lineHeight", "line height", [](std::string_view v, std::string_view) { return validate_line_height(v); }},
    }};
    for (const auto& rule : kRules) {
      auto value = VARNEL_TRY(optional_string(json::find_member(a, rule.key), rule.label));
      if (value) {
        VARNEL_TRY(rule.check(*value, rule.label));
      }
    }
  }
  return type;
}

bool has_http_authority(std::string_view address) {
  if (address.size() < 7) return false;
  const std::string_view rest = address.substr(7);
  return rest.find_first_of("/?#") != 0 && !rest.empty();
}

Result<void> validate_link(std::string_view address) {
  auto invalid = [] { return fail("invalid_link", "Enter a complete http, https, mailto, or tel address."); };
  if (address.empty() || text::trim_white_space(address).size() != address.size() || address.size() > 2000) {
    return invalid();
  }
  for (std::size_t i = 0; i < address.size();) {
    std::size_t length = 1;
    const char32_t c = text::decode_at(address, i, length);
    if (text::is_control(c) || text::is_white_space(c)) return invalid();
    i += length;
  }
  std::string lower(address);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  const std::string_view l = lower;
  if (l.starts_with("https://")) {
    const std::string_view rest = address.substr(8);
    if (rest.empty() || rest.find_first_of("/?#") == 0) return invalid();
    return {};
  }
  if (l.starts_with("http://")) {
    if (!has_http_authority(address)) return invalid();
    return {};
  }
  if (l.starts_with("mailto:")) return address.size() > 7 ? Result<void>{} : invalid();
  if (l.starts_with("tel:")) return address.size() > 4 ? Result<void>{} : invalid();
  return invalid();
}

Result<void> validate_css_color(std::string_view value, std::string_view label) {
  bool ok = value.size() == 7 && value[0] == '#' &&
            std::all_of(value.begin() + 1, value.end(), text::is_ascii_hex_digit);
  if (ok) return {};
  return style_error("The selected " + std::string(label) + " is invalid.");
}

Result<void> validate_font_size(std::string_view value) {
  if (!value.ends_with("px")) return style_error("Card font sizes must be expressed in pixels.");
  std::string_view number = value.substr(0, value.size() - 2);
  if (number.starts_with('+')) number.remove_prefix(1);
  if (!all_digits(number)) return style_error("The selected card font size is invalid.");
  std::uint32_t parsed = 0;
  for (char c : number) {
    parsed = parsed * 10 + static_cast<std::uint32_t>(c - '0');
    if (parsed > 0xFFFF) return style_error("The selected card font size is invalid.");
  }
  if (parsed < 8 || parsed > 96) return style_error("Card font sizes must be between 8 and 96 pixels.");
  return {};
}

Result<void> validate_font_family(std::string_view value) {
  bool ok = !value.empty() && value.size() <= 200 &&
            value.find_first_of(std::string_view("\0\n\r;<>{}", 9)) == std::string_view::npos;
  if (ok) return {};
  return style_error("The selected font family is invalid.");
}

Result<void> validate_line_height(std::string_view value) {
  if (!is_decimal_number(value)) return style_error("The selected line height is invalid.");
  std::string_view digits = value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  float parsed = 0.0f;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // Out of the float range: too large is not finite, too small is below the minimum.
  if (result.ec == std::errc::result_out_of_range) return style_error("Card line height must be between 0.8 and 3.0.");
  if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) {
    return style_error("The selected line height is invalid.");
  }
  if (!std::isfinite(parsed) || parsed < 0.8f || parsed > 3.0f) {
    return style_error("Card line height must be between 0.8 and 3.0.");
  }
  return {};
}

}  // namespace varnel::study::cards::content
