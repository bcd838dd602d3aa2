// Plain texts of a question: the prompt of one presentation, the one-line answer summary, the
// two texts card search indexes, and the question-and-answer text for knowledge sources.

#include <algorithm>

#include "study/content/questions/metadata.hpp"
#include "study/content/questions/validated_question.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

std::string flat(const RichValue& value) { return rich_text(value.json); }

const OcclusionQuestion* occlusion_target(const QuestionBody& body, std::string_view key) {
  const auto* q = std::get_if<ImageOcclusionQuestion>(&body);
  if (q == nullptr) return nullptr;
  for (const auto& o : q->questions) {
    if (o.id == key) return &o;
  }
  return nullptr;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

void choice_lines(std::vector<std::string>& lines, const std::vector<ChoiceOption>& options,
                  const std::vector<std::string>& correct) {
  for (const auto& option : options) {
    lines.push_back(std::string(contains(correct, option.id) ? "Correct" : "Incorrect") + " option: " +
                    flat(option.content));
    add_optional(lines, option.rationale);
  }
}

}  // namespace

Result<std::string> ValidatedQuestion::prompt_text(std::string_view key) const {
  const auto keys = presentation_keys();
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    return invalid("The question presentation does not exist.");
  }
  std::vector<std::string> parts;
  if (is_image_occlusion()) {
    const OcclusionQuestion* target = occlusion_target(body(), key);
    if (target == nullptr) return invalid("The image-occlusion target does not exist.");
    parts.push_back(flat(target->prompt));
  } else if (const auto* q = std::get_if<TrueFalseQuestion>(&body())) {
    parts.push_back(flat(q->statement));
  } else {
    std::visit(
        [&](const auto& q) {
          if constexpr (requires { q.prompt; }) parts.push_back(flat(q.prompt));
        },
        body());
  }
  return bounded_join(std::move(parts));
}

Result<std::string> ValidatedQuestion::answer_summary(std::string_view key) const {
  const auto keys = presentation_keys();
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    return invalid("The question presentation does not exist.");
  }
  std::vector<std::string> parts;
  if (const auto* q = std::get_if<SingleChoiceQuestion>(&body())) {
    for (const auto& o : q->options) {
      if (o.id == q->correct_option_id) parts.push_back(flat(o.content));
    }
  } else if (const auto* q = std::get_if<SelectAllQuestion>(&body())) {
    for (const auto& o : q->options) {
      if (contains(q->correct_option_ids, o.id)) parts.push_back(flat(o.content));
    }
  } else if (const auto* q = std::get_if<TrueFalseQuestion>(&body())) {
    if (q->correct) {
      parts.push_back("True");
    } else if (!q->corrected_statement) {
      parts.push_back("False");
    } else {
      parts.push_back("False: " + flat(*q->corrected_statement));
    }
  } else if (const auto* q = std::get_if<MatchingQuestion>(&body())) {
    for (const auto& p : q->pairs) parts.push_back(flat(p.left.content) + " → " + flat(p.right.content));
  } else if (const auto* q = std::get_if<GroupingQuestion>(&body())) {
    for (const auto& c : q->categories) {
      std::vector<std::string> members;
      for (const auto& i : q->items) {
        if (i.category_id == c.id) members.push_back(flat(i.item.content));
      }
      parts.push_back(flat(c.content) + ": " + join(members, ", "));
    }
  } else if (const auto* q = std::get_if<OrderingQuestion>(&body())) {
    std::vector<std::string> items;
    for (const auto& i : q->items) items.push_back(flat(i.content));
    parts.push_back(join(items, " → "));
  } else {
    const OcclusionQuestion* target = occlusion_target(body(), key);
    if (target == nullptr) return invalid("The image-occlusion target does not exist.");
    parts.push_back(flat(target->answer));
  }
  return join(parts, "; ");
}

Result<SearchText> ValidatedQuestion::search_text() const {
  std::vector<std::string> question;
  std::vector<std::string> answer;
  if (const auto* q = std::get_if<SingleChoiceQuestion>(&body())) {
    question.push_back(flat(q->prompt));
    for (const auto& o : q->options) question.push_back(flat(o.content));
    for (const auto& o : q->options) add_optional(answer, o.rationale);
    add_optional(answer, q->explanation);
  } else if (const auto* q = std::get_if<SelectAllQuestion>(&body())) {
    question.push_back(flat(q->prompt));
    for (const auto& o : q->options) question.push_back(flat(o.content));
    for (const auto& o : q->options) add_optional(answer, o.rationale);
    add_optional(answer, q->explanation);
  } else if (const auto* q = std::get_if<TrueFalseQuestion>(&body())) {
    question.push_back(flat(q->statement));
    answer.push_back(q->correct ? "True" : "False");
    add_optional(answer, q->corrected_statement);
    add_optional(answer, q->explanation);
  } else if (const auto* q = std::get_if<MatchingQuestion>(&body())) {
    question.push_back(flat(q->prompt));
    for (const auto& p : q->pairs) {
      question.push_back(flat(p.left.content));
      question.push_back(flat(p.right.content));
    }
    for (const auto& p : q->pairs) add_optional(answer, p.rationale);
    add_optional(answer, q->explanation);
  } else if (const auto* q = std::get_if<GroupingQuestion>(&body())) {
    question.push_back(flat(q->prompt));
    for (const auto& c : q->categories) question.push_back(flat(c.content));
    for (const auto& i : q->items) question.push_back(flat(i.item.content));
    for (const auto& i : q->items) add_optional(answer, i.rationale);
    add_optional(answer, q->explanation);
  } else if (const auto* q = std::get_if<OrderingQuestion>(&body())) {
    question.push_back(flat(q->prompt));
    for (const auto& i : q->items) question.push_back(flat(i.content));
    add_optional(answer, q->explanation);
  } else {
    const auto& occlusion = std::get<ImageOcclusionQuestion>(body());
    for (const auto& o : occlusion.questions) question.push_back(flat(o.prompt));
    for (const auto& o : occlusion.questions) {
      answer.push_back(flat(o.answer));
      add_optional(answer, o.explanation);
    }
  }
  auto question_text = VARNEL_TRY(bounded_join(std::move(question)));
  auto answer_text = VARNEL_TRY(bounded_join(std::move(answer)));
  return SearchText{std::move(question_text), std::move(answer_text)};
}

Result<KnowledgeText> ValidatedQuestion::knowledge_text(std::string_view key) const {
  auto prompt = VARNEL_TRY(prompt_text(key));
  std::vector<std::string> lines;
  const OptionalRich* explanation = nullptr;
  if (const auto* q = std::get_if<SingleChoiceQuestion>(&body())) {
    choice_lines(lines, q->options, {q->correct_option_id});
    explanation = &q->explanation;
  } else if (const auto* q = std::get_if<SelectAllQuestion>(&body())) {
    if (q->correct_option_ids.empty()) lines.push_back("Correct selection: none of the options.");
    choice_lines(lines, q->options, q->correct_option_ids);
    explanation = &q->explanation;
  } else if (const auto* q = std::get_if<TrueFalseQuestion>(&body())) {
    lines.push_back(std::string("Authored verdict: ") + (q->correct ? "True" : "False"));
    if (q->corrected_statement) lines.push_back("Corrected statement: " + flat(*q->corrected_statement));
    explanation = &q->explanation;
  } else if (const auto* q = std::get_if<MatchingQuestion>(&body())) {
    for (const auto& p : q->pairs) {
      lines.push_back("Match: " + flat(p.left.content) + " => " + flat(p.right.content));
      add_optional(lines, p.rationale);
    }
    explanation = &q->explanation;
  } else if (const auto* q = std::get_if<GroupingQuestion>(&body())) {
    for (const auto& i : q->items) {
      auto category = std::find_if(q->categories.begin(), q->categories.end(),
                                   [&](const RichItem& c) { return c.id == i.category_id; });
      if (category == q->categories.end()) return invalid("A question category is unavailable.");
      lines.push_back("Group: " + flat(i.item.content) + " => " + flat(category->content));
      add_optional(lines, i.rationale);
    }
    explanation = &q->explanation;
  } else if (const auto* q = std::get_if<OrderingQuestion>(&body())) {
    lines.push_back("Authored order under the question's criterion:");
    for (std::size_t p = 0; p < q->items.size(); ++p) {
      lines.push_back(std::to_string(p + 1) + ". " + flat(q->items[p].content));
    }
    explanation = &q->explanation;
  } else {
    const OcclusionQuestion* target = occlusion_target(body(), key);
    if (target == nullptr) return invalid("The image-occlusion target does not exist.");
    lines.push_back(flat(target->answer));
    explanation = &target->explanation;
  }
  add_optional(lines, *explanation);
  auto answer = VARNEL_TRY(bounded_join(std::move(lines)));
  return KnowledgeText{std::move(prompt), std::move(answer)};
}

}  // namespace varnel::study::cards::questions
