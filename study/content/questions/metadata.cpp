#include "study/content/questions/metadata.hpp"

#include <algorithm>
#include <numeric>

#include "study/content/document_structure.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards::questions {
namespace {


std::string_view type_of(const json::Value& node) {
  const json::Value* type = json::find_member(node, "type");
  if (type == nullptr || !type->is_string()) return {};
  return type->get_ref<const std::string&>();
}

void collect(const json::Value& node, std::string& buffer) {
  if (!node.is_object()) return;
  const std::string_view type = type_of(node);
  if (type == "text") {
    const json::Value* value = json::find_member(node, "text");
    if (value != nullptr && value->is_string()) buffer += value->get_ref<const std::string&>();
  } else if (type == "image") {
    buffer += " [Image] ";
  } else if (type == "audio") {
    buffer += " [Audio] ";
  } else if (type == "video") {
    buffer += " [Video] ";
  } else if (type == "inlineMath" || type == "blockMath") {
    buffer += ' ';
    const json::Value* attrs = json::find_member(node, "attrs");
    const json::Value* latex = attrs != nullptr ? json::find_member(*attrs, "latex") : nullptr;
    if (latex != nullptr && latex->is_string()) buffer += latex->get_ref<const std::string&>();
    buffer += ' ';
  } else if (type == "hardBreak" || type == "horizontalRule") {
    buffer += ' ';
  }
  const json::Value* content = json::find_member(node, "content");
  if (content != nullptr && content->is_array()) {
    for (const auto& child : *content) collect(child, buffer);
  }
  if (type == "paragraph" || type == "heading" || type == "listItem" || type == "taskItem" ||
      type == "tableCell" || type == "tableHeader" || type == "codeBlock") {
    buffer += ' ';
  }
}

}  // namespace

std::string rich_text(const json::Value& value) {
  std::string buffer;
  collect(value, buffer);
  return text::collapse_white_space(buffer);
}

void add_optional(std::vector<std::string>& parts, const OptionalRich& value) {
  if (value) parts.push_back(rich_text(value->json));
}

Result<std::string> bounded_join(std::vector<std::string> parts) {
  std::string out;
  bool first = true;
  for (auto& part : parts) {
    if (part.empty()) continue;
    if (!first) out.push_back('\n');
    first = false;
    out += part;
  }
  if (text::char_count_exceeds(out, kMaxJoinedTextChars)) {
    return fail("invalid_question", "The question's searchable text is too large.");
  }
  return out;
}

std::vector<json::Value> sorted(std::vector<json::Value> values) {
  if (values.size() < 2) return values;
  std::vector<std::string> keys;
  keys.reserve(values.size());
  // Values of a validated question are valid UTF-8, so the writer cannot fail; an unwritable
  // value would sort first with an empty key rather than abort the identity.
  for (const auto& v : values) {
    auto text = json::to_compact(v);
    keys.push_back(text ? std::move(*text) : std::string());
  }
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<json::Value> out;
  out.reserve(values.size());
  for (std::size_t i : order) out.push_back(std::move(values[i]));
  return out;
}

bool has_meaningful_text(const json::Value& value) {
  std::vector<const json::Value*> stack{&value};
  while (!stack.empty()) {
    const json::Value* node = stack.back();
    stack.pop_back();
    if (!node->is_object()) continue;
    const std::string_view type = type_of(*node);
    if (type == "inlineMath" || type == "blockMath") return true;
    if (type == "text") {
      const json::Value* t = json::find_member(*node, "text");
      if (t != nullptr && t->is_string() && !text::trim_white_space(t->get_ref<const std::string&>()).empty()) {
        return true;
      }
    }
    const json::Value* content = json::find_member(*node, "content");
    if (content != nullptr && content->is_array()) {
      for (const auto& child : *content) stack.push_back(&child);
    }
  }
  return false;
}

void shuffle(std::vector<std::string>& entries, std::string_view seed, std::string_view label) {
  if (entries.size() < 2) return;
  struct Keyed {
    std::string digest;
    std::string entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (auto& entry : entries) {
    std::string material;
    material.reserve(seed.size() + label.size() + entry.size() + 2);
    material.append(seed);
    material.push_back('\0');
    material.append(label);
    material.push_back('\0');
    material.append(entry);
    keyed.push_back({json::sha256_hex(material), std::move(entry)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.digest != b.digest) return a.digest < b.digest;
    return a.entry < b.entry;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = std::move(keyed[i].entry);
}

Result<std::vector<RichItem>> ordered_items(const std::vector<const RichItem*>& items,
                                            const std::vector<std::string>& ids) {
  std::vector<RichItem> out;
  out.reserve(ids.size());
  for (const auto& id : ids) {
    auto it = std::find_if(items.begin(), items.end(), [&](const RichItem* item) { return item->id == id; });
    if (it == items.end()) return fail("invalid_question", "A displayed item does not exist.");
    out.push_back(**it);
  }
  return out;
}

Result<std::vector<RichItem>> ordered_choices(const std::vector<ChoiceOption>& options,
                                              const std::vector<std::string>& ids) {
  std::vector<RichItem> out;
  out.reserve(ids.size());
  for (const auto& id : ids) {
    auto it = std::find_if(options.begin(), options.end(), [&](const ChoiceOption& o) { return o.id == id; });
    if (it == options.end()) return fail("invalid_question", "A displayed option does not exist.");
    out.push_back(RichItem{it->id, it->content});
  }
  return out;
}

}  // namespace varnel::study::cards::questions
