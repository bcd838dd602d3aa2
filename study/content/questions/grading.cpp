// Grading: a learner's response against a validated question gives a verdict, the parts
// answered correctly out of those required, and one feedback record per authored element.
// Answers are identifiers and booleans only, so nothing here compares text.

#include <algorithm>

#include "study/content/questions/metadata.hpp"
#include "study/content/questions/validated_question.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

constexpr std::string_view kItemCount = "The question has an unsupported number of items.";
constexpr std::string_view kUniqueReferences = "Question references must be unique and identify available items.";

Evaluation base(const OptionalRich& explanation) {
  Evaluation e;
  e.grading_policy_version = kGradingPolicyVersion;
  e.explanation = explanation;
  return e;
}

// The first assignment of the item, if any.
const Assignment* assignment_of(const std::vector<Assignment>& assignments, const std::string& item_id) {
  for (const auto& a : assignments) {
    if (a.item_id == item_id) return &a;
  }
  return nullptr;
}

Result<Evaluation> grade(const SingleChoiceQuestion& q, const SingleChoiceResponse& r) {
  if (r.selected_option_id) {
    VARNEL_TRY(member(*r.selected_option_id, q.options));
  }
  Evaluation e = base(q.explanation);
  e.required_count = 1;
  for (const auto& option : q.options) {
    const bool selected = r.selected_option_id && *r.selected_option_id == option.id;
    e.components.push_back(ChoiceFeedback{option.id, selected, option.id == q.correct_option_id, option.rationale});
  }
  if (!r.selected_option_id) {
    e.verdict = Verdict::kIncomplete;
  } else {
    const bool right = *r.selected_option_id == q.correct_option_id;
    e.matched_count = right ? 1 : 0;
    e.verdict = right ? Verdict::kCorrect : Verdict::kIncorrect;
  }
  return e;
}

Result<Evaluation> grade(const SelectAllQuestion& q, const SelectAllResponse& r) {
  std::set<std::string> option_ids;
  for (const auto& option : q.options) option_ids.insert(option.id);
  if (r.selected_option_ids.size() > option_ids.size()) return invalid(std::string(kItemCount));
  VARNEL_TRY(subset(r.selected_option_ids, option_ids));
  auto contains = [](const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  Evaluation e = base(q.explanation);
  e.required_count = q.correct_option_ids.size();
  for (const auto& id : r.selected_option_ids) {
    if (contains(q.correct_option_ids, id)) ++e.matched_count;
  }
  for (const auto& option : q.options) {
    e.components.push_back(ChoiceFeedback{option.id, contains(r.selected_option_ids, option.id),
                                          contains(q.correct_option_ids, option.id), option.rationale});
  }
  const bool exact = e.matched_count == e.required_count && e.matched_count == r.selected_option_ids.size();
  e.verdict = exact ? Verdict::kCorrect : Verdict::kIncorrect;
  return e;
}

Result<Evaluation> grade(const TrueFalseQuestion& q, const TrueFalseResponse& r) {
  Evaluation e = base(q.explanation);
  e.required_count = 1;
  e.components.push_back(BooleanFeedback{r.selected, q.correct, q.corrected_statement});
  if (!r.selected) {
    e.verdict = Verdict::kIncomplete;
  } else {
    const bool right = *r.selected == q.correct;
    e.matched_count = right ? 1 : 0;
    e.verdict = right ? Verdict::kCorrect : Verdict::kIncorrect;
  }
  return e;
}

Verdict placement_verdict(std::size_t assigned, std::size_t required, std::uint64_t matched) {
  if (assigned < required) return Verdict::kIncomplete;
  return matched == required ? Verdict::kCorrect : Verdict::kIncorrect;
}

Result<Evaluation> grade(const MatchingQuestion& q, const MatchingResponse& r) {
  std::set<std::string> lefts;
  std::set<std::string> rights;
  for (const auto& pair : q.pairs) {
    lefts.insert(pair.left.id);
    rights.insert(pair.right.id);
  }
  VARNEL_TRY(validate_assignments(r.assignments, lefts, rights, true));
  Evaluation e = base(q.explanation);
  e.required_count = q.pairs.size();
  for (const auto& pair : q.pairs) {
    const Assignment* a = assignment_of(r.assignments, pair.left.id);
    std::optional<std::string> selected = a != nullptr ? std::optional<std::string>(a->target_id) : std::nullopt;
    if (selected && *selected == pair.right.id) ++e.matched_count;
    e.components.push_back(PlacementFeedback{pair.left.id, std::move(selected), pair.right.id, pair.rationale});
  }
  e.verdict = placement_verdict(r.assignments.size(), q.pairs.size(), e.matched_count);
  return e;
}

Result<Evaluation> grade(const GroupingQuestion& q, const GroupingResponse& r) {
  std::set<std::string> items;
  std::set<std::string> categories;
  for (const auto& item : q.items) items.insert(item.item.id);
  for (const auto& category : q.categories) categories.insert(category.id);
  VARNEL_TRY(validate_assignments(r.assignments, items, categories, false));
  Evaluation e = base(q.explanation);
  e.required_count = q.items.size();
  for (const auto& item : q.items) {
    const Assignment* a = assignment_of(r.assignments, item.item.id);
    std::optional<std::string> selected = a != nullptr ? std::optional<std::string>(a->target_id) : std::nullopt;
    if (selected && *selected == item.category_id) ++e.matched_count;
    e.components.push_back(PlacementFeedback{item.item.id, std::move(selected), item.category_id, item.rationale});
  }
  e.verdict = placement_verdict(r.assignments.size(), q.items.size(), e.matched_count);
  return e;
}

Result<Evaluation> grade(const OrderingQuestion& q, const OrderingResponse& r) {
  std::set<std::string> item_ids;
  for (const auto& item : q.items) item_ids.insert(item.id);
  if (r.ordered_item_ids.size() > item_ids.size()) return invalid(std::string(kItemCount));
  VARNEL_TRY(subset(r.ordered_item_ids, item_ids));
  Evaluation e = base(q.explanation);
  e.required_count = q.items.size();
  for (std::size_t p = 0; p < q.items.size(); ++p) {
    const auto& id = q.items[p].id;
    auto it = std::find(r.ordered_item_ids.begin(), r.ordered_item_ids.end(), id);
    std::optional<std::uint64_t> selected;
    if (it != r.ordered_item_ids.end()) selected = static_cast<std::uint64_t>(it - r.ordered_item_ids.begin());
    if (selected && *selected == p) ++e.matched_count;
    e.components.push_back(PositionFeedback{id, selected, p});
  }
  e.verdict = placement_verdict(r.ordered_item_ids.size(), q.items.size(), e.matched_count);
  return e;
}

}  // namespace

Result<void> validate_assignments(const std::vector<Assignment>& assignments, const std::set<std::string>& items,
                                  const std::set<std::string>& targets, bool targets_unique) {
  if (assignments.size() > items.size()) return invalid("A response has more assignments than items.");
  std::set<std::string_view> assigned;
  std::set<std::string_view> used;
  for (const auto& a : assignments) {
    const bool ok = items.count(a.item_id) != 0 && targets.count(a.target_id) != 0 &&
                    assigned.insert(a.item_id).second && (!targets_unique || used.insert(a.target_id).second);
    if (!ok) return invalid("A response contains an invalid or duplicate assignment.");
  }
  return {};
}

Result<Evaluation> ValidatedQuestion::evaluate(const QuestionResponse& response) const {
  VARNEL_TRY(bounded_size(response, kResponseBudget));
  if (is_image_occlusion()) {
    return fail("question_requires_self_rating",
                "Reveal image-occlusion answers and rate recall; automatic grading is not supported.");
  }
  if (kind_of(response) != kind()) return invalid("The response kind does not match the captured question.");
  switch (kind()) {
    case QuestionKind::kSingleChoice:
      return grade(std::get<SingleChoiceQuestion>(body()), std::get<SingleChoiceResponse>(response));
    case QuestionKind::kSelectAll:
      return grade(std::get<SelectAllQuestion>(body()), std::get<SelectAllResponse>(response));
    case QuestionKind::kTrueFalse:
      return grade(std::get<TrueFalseQuestion>(body()), std::get<TrueFalseResponse>(response));
    case QuestionKind::kMatching:
      return grade(std::get<MatchingQuestion>(body()), std::get<MatchingResponse>(response));
    case QuestionKind::kGrouping:
      return grade(std::get<GroupingQuestion>(body()), std::get<GroupingResponse>(response));
    case QuestionKind::kOrdering:
      return grade(std::get<OrderingQuestion>(body()), std::get<OrderingResponse>(response));
    case QuestionKind::kImageOcclusion:
      break;
  }
  return invalid("The response kind does not match the captured question.");
}

}  // namespace varnel::study::cards::questions
