// Presentations of a question: their keys, the seeded display order, the check of a stored
// order, the answer-free public form and the mask plan of an image-occlusion presentation.

#include <algorithm>

#include "study/content/questions/metadata.hpp"
#include "study/content/questions/validated_question.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

// The identifier lists a display order is built from, in authored order.
DisplayOrder authored_order(const QuestionBody& body) {
  DisplayOrder order;
  if (const auto* q = std::get_if<SingleChoiceQuestion>(&body)) {
    for (const auto& o : q->options) order.item_ids.push_back(o.id);
  } else if (const auto* q = std::get_if<SelectAllQuestion>(&body)) {
    for (const auto& o : q->options) order.item_ids.push_back(o.id);
  } else if (const auto* q = std::get_if<MatchingQuestion>(&body)) {
    for (const auto& p : q->pairs) {
      order.item_ids.push_back(p.left.id);
      order.target_ids.push_back(p.right.id);
    }
  } else if (const auto* q = std::get_if<GroupingQuestion>(&body)) {
    for (const auto& i : q->items) order.item_ids.push_back(i.item.id);
    for (const auto& c : q->categories) order.target_ids.push_back(c.id);
  } else if (const auto* q = std::get_if<OrderingQuestion>(&body)) {
    for (const auto& i : q->items) order.item_ids.push_back(i.id);
  }
  return order;
}

void rotate_left(std::vector<std::string>& ids) {
  if (!ids.empty()) std::rotate(ids.begin(), ids.begin() + 1, ids.end());
}

Result<void> check_list(const std::vector<std::string>& shown, const std::vector<std::string>& expected) {
  if (shown.size() != expected.size()) return invalid("A displayed order must contain every item exactly once.");
  return subset(shown, std::set<std::string>(expected.begin(), expected.end()));
}

}  // namespace

std::vector<std::string> ValidatedQuestion::presentation_keys() const {
  if (const auto* q = std::get_if<ImageOcclusionQuestion>(&body())) {
    std::vector<std::string> keys;
    for (const auto& occlusion : q->questions) keys.push_back(occlusion.id);
    return keys;
  }
  return {std::string(kMainPresentationKey)};
}

DisplayOrder ValidatedQuestion::display_order(std::string_view seed) const {
  const DisplayOrder authored = authored_order(body());
  DisplayOrder order = authored;
  shuffle(order.item_ids, seed, "items");
  shuffle(order.target_ids, seed, "targets");
  if (const auto* q = std::get_if<MatchingQuestion>(&body())) {
    // Never show every left side opposite its own answer.
    const std::size_t n = std::min(order.item_ids.size(), order.target_ids.size());
    bool all_aligned = true;
    for (std::size_t i = 0; i < n && all_aligned; ++i) {
      all_aligned = std::any_of(q->pairs.begin(), q->pairs.end(), [&](const MatchingPair& p) {
        return p.left.id == order.item_ids[i] && p.right.id == order.target_ids[i];
      });
    }
    if (all_aligned) rotate_left(order.target_ids);
  } else if (kind() == QuestionKind::kOrdering && order.item_ids == authored.item_ids) {
    // An ordering shown in its answer order would give the answer away.
    rotate_left(order.item_ids);
  }
  return order;
}

Result<void> ValidatedQuestion::validate_order(const DisplayOrder& order) const {
  const DisplayOrder expected = authored_order(body());
  if (auto r = check_list(order.item_ids, expected.item_ids); !r) return r;
  return check_list(order.target_ids, expected.target_ids);
}

Result<PublicQuestion> ValidatedQuestion::project(const DisplayOrder& order) const {
  VARNEL_TRY(validate_order(order));
  if (is_image_occlusion()) {
    return fail("question_image_not_prepared", "Prepare a managed masked image before displaying this question.");
  }
  if (const auto* q = std::get_if<SingleChoiceQuestion>(&body())) {
    auto options = VARNEL_TRY(ordered_choices(q->options, order.item_ids));
    return PublicQuestion(PublicChoiceQuestion{QuestionKind::kSingleChoice, q->prompt, std::move(options)});
  }
  if (const auto* q = std::get_if<SelectAllQuestion>(&body())) {
    auto options = VARNEL_TRY(ordered_choices(q->options, order.item_ids));
    return PublicQuestion(PublicChoiceQuestion{QuestionKind::kSelectAll, q->prompt, std::move(options)});
  }
  if (const auto* q = std::get_if<TrueFalseQuestion>(&body())) {
    return PublicQuestion(PublicTrueFalseQuestion{q->statement});
  }
  if (const auto* q = std::get_if<MatchingQuestion>(&body())) {
    std::vector<const RichItem*> lefts;
    std::vector<const RichItem*> rights;
    for (const auto& p : q->pairs) {
      lefts.push_back(&p.left);
      rights.push_back(&p.right);
    }
    auto items = VARNEL_TRY(ordered_items(lefts, order.item_ids));
    auto targets = VARNEL_TRY(ordered_items(rights, order.target_ids));
    return PublicQuestion(PublicMatchingQuestion{q->prompt, std::move(items), std::move(targets)});
  }
  if (const auto* q = std::get_if<GroupingQuestion>(&body())) {
    std::vector<const RichItem*> item_refs;
    std::vector<const RichItem*> category_refs;
    for (const auto& i : q->items) item_refs.push_back(&i.item);
    for (const auto& c : q->categories) category_refs.push_back(&c);
    auto items = VARNEL_TRY(ordered_items(item_refs, order.item_ids));
    auto categories = VARNEL_TRY(ordered_items(category_refs, order.target_ids));
    return PublicQuestion(PublicGroupingQuestion{q->prompt, std::move(items), std::move(categories)});
  }
  const auto& q = std::get<OrderingQuestion>(body());
  std::vector<const RichItem*> item_refs;
  for (const auto& i : q.items) item_refs.push_back(&i);
  auto items = VARNEL_TRY(ordered_items(item_refs, order.item_ids));
  return PublicQuestion(PublicOrderingQuestion{q.prompt, std::move(items)});
}

Result<OcclusionMaskPlan> ValidatedQuestion::occlusion_mask_plan(std::string_view key) const {
  const auto* q = std::get_if<ImageOcclusionQuestion>(&body());
  if (q == nullptr) return invalid("Only image-occlusion questions have a mask plan.");
  auto target = std::find_if(q->questions.begin(), q->questions.end(),
                             [&](const OcclusionQuestion& o) { return o.id == key; });
  if (target == q->questions.end()) return invalid("The image-occlusion target no longer exists.");
  OcclusionMaskPlan plan;
  plan.image_asset_id = q->image_asset_id;
  plan.target_id = target->id;
  plan.target_mask_ids = target->mask_ids;
  for (const auto& mask : q->masks) {
    const bool own = std::find(target->mask_ids.begin(), target->mask_ids.end(), mask.id) != target->mask_ids.end();
    if (target->mode == OcclusionMode::kHideAll || own) plan.masks.push_back(mask);
  }
  return plan;
}

}  // namespace varnel::study::cards::questions
