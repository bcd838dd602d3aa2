// The operations of a question attempt. Each one runs all its checks before it changes
// anything, so a refused request leaves the attempt as it was.

#include <algorithm>
#include <limits>

#include "study/content/identifiers.hpp"
#include "study/content/questions/attempt.hpp"
#include "study/content/questions/metadata.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

Unexpected<CommandError> already_checked() {
  return fail("question_already_checked", "The first answer is already checked and cannot be replaced.");
}
Unexpected<CommandError> operation_conflict() {
  return fail("question_operation_conflict", "This operation identity was already used for a different answer.");
}
Unexpected<CommandError> attempt_conflict() {
  return fail("question_attempt_conflict", "The attempt changed. Reload it before submitting another change.");
}

Result<void> check_response_time(std::int64_t ms) {
  if (ms < 0 || ms > kMaxResponseTimeMs) return invalid("The response time is outside the supported range.");
  return {};
}

}  // namespace

Result<std::int64_t> next_revision(std::int64_t revision) {
  if (revision <= 0) return invalid("The attempt revision is invalid.");
  if (revision == std::numeric_limits<std::int64_t>::max()) return invalid("The attempt revision limit was reached.");
  return revision + 1;
}

Result<LearnerAnswer> QuestionAttempt::admit_answer(const LearnerAnswer& answer) const {
  return admit(instance_, answer);
}

Result<LearnerAnswer> QuestionAttempt::admit(const QuestionInstance& instance, const LearnerAnswer& answer) {
  VARNEL_TRY(bounded_size(answer, kAnswerBudget));
  if (answer.schema_version != 1) {
    return fail("unsupported_question_response", "This response version is not supported.");
  }
  if (answer.instance_id != instance.instance_id()) {
    return invalid("The response belongs to a different question instance.");
  }
  VARNEL_TRY(instance.question().evaluate(answer.response));
  // The admitted form: order-free selections in a canonical order, so a repeated answer
  // compares equal however the interface listed it.
  LearnerAnswer admitted = answer;
  auto by_item = [](const Assignment& a, const Assignment& b) { return a.item_id < b.item_id; };
  if (auto* r = std::get_if<SelectAllResponse>(&admitted.response)) {
    std::sort(r->selected_option_ids.begin(), r->selected_option_ids.end());
  } else if (auto* r = std::get_if<MatchingResponse>(&admitted.response)) {
    std::stable_sort(r->assignments.begin(), r->assignments.end(), by_item);
  } else if (auto* r = std::get_if<GroupingResponse>(&admitted.response)) {
    std::stable_sort(r->assignments.begin(), r->assignments.end(), by_item);
  }
  return admitted;
}

Result<std::int64_t> QuestionAttempt::save_answer(const SaveAnswerRequest& request) {
  VARNEL_TRY(validate_entity_id(request.mutation_id, "answer mutation"));
  auto admitted = VARNEL_TRY(admit_answer(request.answer));
  SaveAnswerRequest accepted = request;
  accepted.answer = std::move(admitted);
  const auto* answering = std::get_if<Answering>(&state_);
  if (answering == nullptr) return already_checked();
  if (answering->saved && answering->saved->mutation_id == accepted.mutation_id) {
    if (*answering->saved == accepted) return next_revision(answering->saved->expected_revision);
    return operation_conflict();
  }
  if (accepted.expected_revision != revision_) return attempt_conflict();
  auto next = VARNEL_TRY(next_revision(revision_));
  state_ = Answering{std::move(accepted)};
  revision_ = next;
  return revision_;
}

Result<AttemptView> QuestionAttempt::check_answer(const CheckAnswerRequest& request, std::int64_t check_time_ms) {
  VARNEL_TRY(validate_entity_id(request.check_id, "answer check"));
  auto admitted = VARNEL_TRY(admit_answer(request.answer));
  VARNEL_TRY(check_response_time(request.response_time_ms));
  CheckAnswerRequest accepted = request;
  accepted.answer = std::move(admitted);
  if (const auto* checked = std::get_if<Checked>(&state_)) {
    if (checked->record.request.check_id != accepted.check_id) return already_checked();
    if (checked->record.request == accepted) return view();
    return operation_conflict();
  }
  if (accepted.expected_revision != revision_) return attempt_conflict();
  if (check_time_ms < 0) return invalid("The native check time is invalid.");
  auto evaluation = VARNEL_TRY(instance_.evaluate(accepted.answer));
  auto next = VARNEL_TRY(next_revision(revision_));
  QuestionAttempt changed = *this;
  changed.state_ = Checked{CheckedAnswer{std::move(accepted), check_time_ms, std::move(evaluation)}};
  changed.revision_ = next;
  auto shown = VARNEL_TRY(changed.view());
  *this = std::move(changed);
  return shown;
}

Result<AttemptView> QuestionAttempt::reveal_answer(const RevealAnswerRequest& request, std::int64_t reveal_time_ms) {
  if (!instance_.question().is_image_occlusion()) return invalid("This is not a self-assessed image question.");
  if (instance_.occlusion_target() == nullptr) return invalid("The captured image target is unavailable.");
  VARNEL_TRY(validate_entity_id(request.reveal_id, "answer reveal"));
  VARNEL_TRY(check_response_time(request.response_time_ms));
  if (const auto* revealed = std::get_if<Revealed>(&state_)) {
    if (revealed->record.request.reveal_id != request.reveal_id) {
      return fail("question_already_revealed", "The image answer has already been revealed. Reload its saved state.");
    }
    if (revealed->record.request == request) return view();
    return operation_conflict();
  }
  const auto* answering = std::get_if<Answering>(&state_);
  if (answering == nullptr || answering->saved) return invalid("Only an unanswered image question can be revealed.");
  if (request.expected_revision != revision_) return attempt_conflict();
  if (reveal_time_ms < 0) return invalid("The native reveal time is invalid.");
  auto next = VARNEL_TRY(next_revision(revision_));
  QuestionAttempt changed = *this;
  changed.state_ = Revealed{RevealedAnswer{request, reveal_time_ms}};
  changed.revision_ = next;
  auto shown = VARNEL_TRY(changed.view());
  *this = std::move(changed);
  return shown;
}

Result<std::int64_t> QuestionAttempt::mark_assisted() {
  if (!std::holds_alternative<Answering>(state_)) return already_checked();
  if (assisted_) return revision_;
  auto next = VARNEL_TRY(next_revision(revision_));
  assisted_ = true;
  revision_ = next;
  return revision_;
}

}  // namespace varnel::study::cards::questions
