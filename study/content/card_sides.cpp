// Card sides: the question and answer documents validated together, with the plain text and
// assets the card library keeps beside them and the rules of answer checklists.

#include <set>

#include "study/content/document_structure.hpp"
#include "study/content/identifiers.hpp"
#include "study/content/rich_content.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards::rich_content {
namespace {


std::string_view node_type(const json::Value& node) {
  const json::Value* type = json::find_member(node, "type");
  if (type == nullptr || !type->is_string()) return {};
  return type->get_ref<const std::string&>();
}

void end_line(std::string& text) {
  if (text.empty() || text.back() != '\n') text.push_back('\n');
}

void collect_children(const json::Value& node, std::string& text) {
  const json::Value* content = json::find_member(node, "content");
  if (content == nullptr || !content->is_array()) return;
  for (const auto& child : *content) collect_plain_text(child, text);
}

Result<void> collect_checklists(const json::Value& value, std::vector<AnswerChecklist>& lists,
                                std::set<std::string>& seen) {
  if (!value.is_object()) return {};
  const json::Value* content = json::find_member(value, "content");
  const json::Value* attrs = json::find_member(value, "attrs");
  const json::Value* mode = attrs != nullptr ? json::find_member(*attrs, "mode") : nullptr;
  if (node_type(value) == "taskList" && mode != nullptr && mode->is_string() &&
      mode->get_ref<const std::string&>() == "answer_key") {
    AnswerChecklist list;
    if (content != nullptr && content->is_array()) {
      for (const auto& item : *content) {
        const json::Value* item_attrs = json::find_member(item, "attrs");
        if (item_attrs == nullptr || !item_attrs->is_object()) {
          return fail("invalid_answer_checklist", "Every answer-checklist item needs attributes.");
        }
        const json::Value* id = json::find_member(*item_attrs, "itemId");
        if (id == nullptr || !id->is_string()) {
          return fail("invalid_answer_checklist", "Every answer-checklist item needs a stable identity.");
        }
        const auto& item_id = id->get_ref<const std::string&>();
        if (auto valid = validate_entity_id(item_id, "checklist item"); !valid) return valid;
        if (!seen.insert(item_id).second) {
          return fail("invalid_answer_checklist", "Answer-checklist item identities must be unique.");
        }
        const json::Value* checked = json::find_member(*item_attrs, "checked");
        list.item_ids.push_back(item_id);
        list.checked.push_back(checked != nullptr && checked->is_boolean() && checked->get<bool>());
      }
    }
    lists.push_back(std::move(list));
    return {};
  }
  if (content != nullptr && content->is_array()) {
    for (const auto& child : *content) {
      if (auto r = collect_checklists(child, lists, seen); !r) return r;
    }
  }
  return {};
}

}  // namespace

void collect_plain_text(const json::Value& node, std::string& text) {
  if (!node.is_object()) return;
  const std::string_view type = node_type(node);
  if (type == "text") {
    const json::Value* value = json::find_member(node, "text");
    if (value != nullptr && value->is_string()) text += value->get_ref<const std::string&>();
    collect_children(node, text);
  } else if (type == "hardBreak") {
    text.push_back('\n');
    collect_children(node, text);
  } else if (type == "taskItem") {
    const json::Value* attrs = json::find_member(node, "attrs");
    const json::Value* checked = attrs != nullptr ? json::find_member(*attrs, "checked") : nullptr;
    text += checked != nullptr && checked->is_boolean() && checked->get<bool>() ? "[x] " : "[ ] ";
    collect_children(node, text);
    end_line(text);
  } else if (type == "tableRow") {
    const json::Value* content = json::find_member(node, "content");
    if (content != nullptr && content->is_array()) {
      bool first = true;
      for (const auto& cell : *content) {
        std::string cell_text;
        collect_plain_text(cell, cell_text);
        while (!cell_text.empty() && cell_text.back() == '\n') cell_text.pop_back();
        if (!first) text.push_back('\t');
        first = false;
        text += cell_text;
      }
    }
    end_line(text);
  } else if (type == "paragraph" || type == "heading" || type == "blockquote" || type == "listItem" ||
             type == "codeBlock" || type == "table") {
    collect_children(node, text);
    end_line(text);
  } else {
    collect_children(node, text);
  }
}

Result<std::string> extract_plain_text(const json::Value& copy, std::string_view label) {
  std::string raw;
  collect_plain_text(copy, raw);
  std::string joined;
  std::size_t start = 0;
  bool first = true;
  while (start < raw.size()) {
    std::size_t end = raw.find('\n', start);
    if (end == std::string::npos) end = raw.size();
    std::string_view line(raw.data() + start, end - start);
    // Trailing white space of the line: trim the end only.
    const std::string_view trimmed = text::trim_white_space(line);
    const std::size_t keep = trimmed.empty() ? 0 : static_cast<std::size_t>(trimmed.data() - line.data()) + trimmed.size();
    if (!first) joined.push_back('\n');
    first = false;
    joined.append(line.substr(0, keep));
    start = end + 1;
  }
  std::string out(text::trim_white_space(joined));
  if (text::char_count_exceeds(out, kMaxSideTextChars)) {
    return fail("card_text_too_large", "The " + std::string(label) + " text cannot exceed 200000 characters.");
  }
  return out;
}

Result<std::vector<AnswerChecklist>> collect_answer_checklists(const json::Value& copy) {
  std::vector<AnswerChecklist> lists;
  std::set<std::string> seen;
  VARNEL_TRY(collect_checklists(copy, lists, seen));
  return lists;
}

Result<void> validate_answer_checklist_pair(const json::Value& question_copy, const json::Value& answer_copy) {
  auto question = VARNEL_TRY(collect_answer_checklists(question_copy));
  auto answer = VARNEL_TRY(collect_answer_checklists(answer_copy));
  if (question.size() != answer.size()) {
    return fail("invalid_answer_checklist", "Copy each question answer-checklist to the answer before saving.");
  }
  for (std::size_t i = 0; i < question.size(); ++i) {
    const AnswerChecklist& q = question[i];
    const AnswerChecklist& a = answer[i];
    if (q.item_ids != a.item_ids) {
      return fail("invalid_answer_checklist", "The question and answer checklists must contain the same stable items.");
    }
    for (bool ticked : q.checked) {
      if (ticked) {
        return fail("invalid_answer_checklist",
                    "Question answer-checklist boxes must be empty. Copy the checklist to the answer again.");
      }
    }
    bool any = false;
    for (bool ticked : a.checked) any = any || ticked;
    if (!any) return fail("invalid_answer_checklist", "Mark at least one correct answer in each answer checklist.");
  }
  return {};
}

Result<ValidatedContent> validate_content(const json::Value& question, const json::Value& answer,
                                          std::string_view question_text, std::string_view answer_text) {
  auto question_json = VARNEL_TRY(bounded_json(question));
  auto answer_json = VARNEL_TRY(bounded_json(answer));
  auto question_copy = VARNEL_TRY(validation_projection(question));
  auto answer_copy = VARNEL_TRY(validation_projection(answer));
  if (text::char_count_exceeds(question_text, kMaxSideTextChars)) {
    return fail("card_text_too_large", "The question text cannot exceed 200000 characters.");
  }
  if (text::char_count_exceeds(answer_text, kMaxSideTextChars)) {
    return fail("card_text_too_large", "The answer text cannot exceed 200000 characters.");
  }
  VARNEL_TRY(content::validate_document(question_copy));
  VARNEL_TRY(content::validate_document(answer_copy));
  VARNEL_TRY(validate_answer_checklist_pair(question_copy, answer_copy));
  for (const json::Value* copy : {&question_copy, &answer_copy}) {
    json::CountingSink counter(kMaxDocumentBytes);
    if (auto measured = json::write_compact(*copy, counter); !measured) {
      if (measured.error() == json::WriteError::kInvalidUtf8) {
        return fail(CommandError::serialization("card content", "a card side holds text that is not UTF-8"));
      }
      return fail("card_content_too_large", "Each side of a flashcard must be smaller than 1 MB before images.");
    }
  }
  auto plain_question = VARNEL_TRY(extract_plain_text(question_copy, "question"));
  auto plain_answer = VARNEL_TRY(extract_plain_text(answer_copy, "answer"));
  auto question_images = VARNEL_TRY(content::collect_asset_ids(question_copy));
  auto answer_images = VARNEL_TRY(content::collect_asset_ids(answer_copy));
  if (plain_question.empty() && question_images.empty()) {
    return fail("empty_card_front", "Add text or an image to the question side.");
  }
  if (plain_answer.empty() && answer_images.empty()) {
    return fail("empty_card_back", "Add text or an image to the answer side.");
  }
  auto question_assets = VARNEL_TRY(collect_asset_ids(question));
  auto answer_assets = VARNEL_TRY(collect_asset_ids(answer));
  return ValidatedContent{std::move(question_json), std::move(answer_json), std::move(plain_question),
                          std::move(plain_answer), std::move(question_assets), std::move(answer_assets)};
}

}  // namespace varnel::study::cards::rich_content
