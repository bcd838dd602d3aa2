#include "study/content/questions/model.hpp"

namespace varnel::study::cards::questions {

QuestionKind kind_of(const QuestionBody& body) { return static_cast<QuestionKind>(body.index()); }
QuestionKind kind_of(const QuestionResponse& response) { return static_cast<QuestionKind>(response.index()); }
QuestionKind kind_of(const PublicQuestion& question) {
  if (const auto* choice = std::get_if<PublicChoiceQuestion>(&question)) return choice->kind;
  // The other alternatives in the order of the variant.
  constexpr QuestionKind kOthers[] = {QuestionKind::kTrueFalse, QuestionKind::kMatching, QuestionKind::kGrouping,
                                      QuestionKind::kOrdering, QuestionKind::kImageOcclusion};
  return kOthers[question.index() - 1];
}

}  // namespace varnel::study::cards::questions
