// What the learner's screen may show of an attempt, the managed files it refers to, and the
// plain question text the tutor may see.

#include <set>

#include "study/content/questions/attempt.hpp"
#include "study/content/questions/metadata.hpp"
#include "study/content/rich_content.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

Result<void> add_assets(std::set<std::string>& ids, const json::Value& document) {
  auto assets = VARNEL_TRY(rich_content::collect_asset_ids(document));
  ids.insert(assets.begin(), assets.end());
  return {};
}

Result<void> add_assets(std::set<std::string>& ids, const OptionalRich& document) {
  if (!document) return {};
  return add_assets(ids, document->json);
}

Result<void> add_public_assets(std::set<std::string>& ids, const PublicQuestion& question) {
  std::vector<const json::Value*> documents;
  auto items = [&](const std::vector<RichItem>& list) {
    for (const auto& item : list) documents.push_back(&item.content.json);
  };
  if (const auto* q = std::get_if<PublicChoiceQuestion>(&question)) {
    documents.push_back(&q->prompt.json);
    items(q->options);
  } else if (const auto* q = std::get_if<PublicTrueFalseQuestion>(&question)) {
    documents.push_back(&q->statement.json);
  } else if (const auto* q = std::get_if<PublicMatchingQuestion>(&question)) {
    documents.push_back(&q->prompt.json);
    items(q->items);
    items(q->targets);
  } else if (const auto* q = std::get_if<PublicGroupingQuestion>(&question)) {
    documents.push_back(&q->prompt.json);
    items(q->items);
    items(q->categories);
  } else if (const auto* q = std::get_if<PublicOrderingQuestion>(&question)) {
    documents.push_back(&q->prompt.json);
    items(q->items);
  } else {
    documents.push_back(&std::get<PublicOcclusionQuestion>(question).prompt.json);
  }
  for (const json::Value* document : documents) {
    if (auto r = add_assets(ids, *document); !r) return r;
  }
  return {};
}

}  // namespace

Result<AttemptView> QuestionAttempt::view() const {
  AttemptView out;
  if (const auto* answering = std::get_if<Answering>(&state_)) {
    AttemptView::AnsweringProgress progress;
    if (answering->saved) progress.saved_answer = answering->saved->answer;
    out.progress = std::move(progress);
  } else if (const auto* checked = std::get_if<Checked>(&state_)) {
    const CheckedAnswer& record = checked->record;
    out.progress = AttemptView::CheckedProgress{record.request.check_id, record.request.answer,
                                                record.request.response_time_ms, record.checked_at_ms,
                                                record.evaluation};
  } else {
    const RevealedAnswer& record = std::get<Revealed>(state_).record;
    if (!instance_.question().is_image_occlusion()) return invalid("This is not a self-assessed image question.");
    const OcclusionQuestion* target = instance_.occlusion_target();
    if (target == nullptr) return invalid("The captured image target is unavailable.");
    out.progress = AttemptView::RevealedProgress{record.request.reveal_id, record.request.response_time_ms,
                                                 record.revealed_at_ms, target->answer, target->explanation};
  }
  out.instance_id = instance_.instance_id();
  out.revision = revision_;
  out.assisted = assisted_;
  auto question = VARNEL_TRY(instance_.question_for_attempt());
  out.question = std::move(question);
  return out;
}

Result<std::vector<std::string>> public_question_asset_ids(const PublicQuestion& question) {
  std::set<std::string> ids;
  VARNEL_TRY(add_public_assets(ids, question));
  return std::vector<std::string>(ids.begin(), ids.end());
}

Result<std::vector<std::string>> AttemptView::asset_ids() const {
  std::set<std::string> ids;
  VARNEL_TRY(add_public_assets(ids, question));
  if (const auto* revealed = std::get_if<RevealedProgress>(&progress)) {
    VARNEL_TRY(add_assets(ids, revealed->answer.json));
    VARNEL_TRY(add_assets(ids, revealed->explanation));
  } else if (const auto* checked = std::get_if<CheckedProgress>(&progress)) {
    VARNEL_TRY(add_assets(ids, checked->evaluation.explanation));
    for (const auto& component : checked->evaluation.components) {
      const OptionalRich* rich = nullptr;
      if (const auto* c = std::get_if<ChoiceFeedback>(&component)) rich = &c->rationale;
      if (const auto* c = std::get_if<PlacementFeedback>(&component)) rich = &c->rationale;
      if (const auto* c = std::get_if<BooleanFeedback>(&component)) rich = &c->corrected_statement;
      if (rich != nullptr) {
        VARNEL_TRY(add_assets(ids, *rich));
      }
    }
  }
  return std::vector<std::string>(ids.begin(), ids.end());
}

Result<std::string> knowledge_prompt_text(const PublicQuestion& question) {
  std::vector<std::string> lines;
  auto numbered = [&](std::string_view label, const std::vector<RichItem>& items) {
    for (std::size_t n = 0; n < items.size(); ++n) {
      lines.push_back(std::string(label) + std::to_string(n + 1) + ": " + rich_text(items[n].content.json));
    }
  };
  if (const auto* q = std::get_if<PublicChoiceQuestion>(&question)) {
    lines.push_back(rich_text(q->prompt.json));
    numbered("Option ", q->options);
  } else if (const auto* q = std::get_if<PublicTrueFalseQuestion>(&question)) {
    lines.push_back(rich_text(q->statement.json));
  } else if (const auto* q = std::get_if<PublicMatchingQuestion>(&question)) {
    lines.push_back(rich_text(q->prompt.json));
    numbered("Item ", q->items);
    numbered("Target ", q->targets);
  } else if (const auto* q = std::get_if<PublicGroupingQuestion>(&question)) {
    lines.push_back(rich_text(q->prompt.json));
    numbered("Item ", q->items);
    for (const auto& category : q->categories) lines.push_back("Category: " + rich_text(category.content.json));
  } else if (const auto* q = std::get_if<PublicOrderingQuestion>(&question)) {
    lines.push_back(rich_text(q->prompt.json));
    numbered("Displayed item ", q->items);
  } else {
    lines.push_back(rich_text(std::get<PublicOcclusionQuestion>(question).prompt.json));
    lines.push_back("The masked image is not available to this text context.");
  }
  return bounded_join(std::move(lines));
}

}  // namespace varnel::study::cards::questions
