// Question definitions from untrusted text: whatever is accepted must write back canonically,
// read again to the same question, and serve every derived view without failing oddly.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "study/content/questions/validated_question.hpp"

using varnel::study::cards::questions::ValidatedQuestion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto question = ValidatedQuestion::parse(text);
  if (!question) return 0;
  auto canonical = question->to_json();
  if (!canonical) std::abort();
  auto again = ValidatedQuestion::parse(*canonical);
  if (!again || !(*again == *question) || *again->to_json() != *canonical) std::abort();
  if (!question->duplicate_identity()) std::abort();
  (void)question->search_text();
  const auto order = question->display_order(text.substr(0, 16));
  if (!question->validate_order(order)) std::abort();
  for (const auto& key : question->presentation_keys()) {
    (void)question->prompt_text(key);
    (void)question->answer_summary(key);
    (void)question->knowledge_text(key);
    if (question->is_image_occlusion() && !question->occlusion_mask_plan(key)) std::abort();
  }
  if (!question->is_image_occlusion() && !question->project(order)) std::abort();
  return 0;
}
