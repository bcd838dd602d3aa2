#include "study/content/questions/model.hpp"

namespace varnel::study::cards::questions {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

QuestionKind kind_of(const QuestionBody& body) { return static_cast<QuestionKind>(body.index()); }
QuestionKind kind_of(const QuestionResponse& response) { return static_cast<QuestionKind>(response.index()); }
QuestionKind kind_of(const PublicQuestion& question) {
  return std::visit(Overloaded{
                        [](const PublicChoiceQuestion& q) { return q.kind; },
                        [](const PublicTrueFalseQuestion&) { return QuestionKind::kTrueFalse; },
                        [](const PublicMatchingQuestion&) { return QuestionKind::kMatching; },
                        [](const PublicGroupingQuestion&) { return QuestionKind::kGrouping; },
                        [](const PublicOrderingQuestion&) { return QuestionKind::kOrdering; },
                        [](const PublicOcclusionQuestion&) { return QuestionKind::kImageOcclusion; },
                    },
                    question);
}

}  // namespace varnel::study::cards::questions
