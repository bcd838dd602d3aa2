#pragma once

// A question definition that passed every rule, with the sorted, distinct identifiers of the
// managed assets it references. It is the only form in which grading, presentation, texts and
// duplicate identity see a question; it is immutable and cheap to share by copy.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "study/content/questions/model.hpp"

namespace varnel::study::cards::questions {

inline constexpr std::uint32_t kQuestionSchemaVersion = 1;
inline constexpr std::uint32_t kGradingPolicyVersion = 1;
inline constexpr std::size_t kMaxQuestionTextBytes = 1000000;
inline constexpr std::size_t kMaxRichFieldDepth = 64;
inline constexpr std::size_t kMaxRichFieldValues = 100000;
inline constexpr std::string_view kMainPresentationKey = "main";

// The masks one image-occlusion presentation paints: every mask for "hide_all", only the
// target's own masks for "hide_target", in authored mask order either way.
struct OcclusionMaskPlan {
  std::string image_asset_id;
  std::string target_id;
  std::vector<ImageMask> masks;
  std::vector<std::string> target_mask_ids;  // in the target's authored order
};

struct SearchText {
  std::string question;
  std::string answer;
};

struct KnowledgeText {
  std::string prompt;
  std::string answer;
};

class ValidatedQuestion {
 public:
  // The only entry for stored or received JSON text.
  static Result<ValidatedQuestion> parse(std::string_view text);
  // For a definition already decoded inside a larger document.
  static Result<ValidatedQuestion> validate(QuestionDefinition definition);

  // The canonical compact JSON text of the definition.
  Result<std::string> to_json() const;

  const QuestionDefinition& definition() const { return definition_; }
  const QuestionBody& body() const { return definition_.question; }
  QuestionKind kind() const { return kind_of(definition_.question); }
  bool is_image_occlusion() const { return kind() == QuestionKind::kImageOcclusion; }
  const std::vector<std::string>& asset_ids() const { return asset_ids_; }

  // Grading: a pure function of the question and one response.
  Result<Evaluation> evaluate(const QuestionResponse& response) const;

  // Presentation: "main" for every kind but image occlusion, whose keys are its occlusion
  // question identifiers in authored order.
  std::vector<std::string> presentation_keys() const;
  DisplayOrder display_order(std::string_view seed) const;
  Result<void> validate_order(const DisplayOrder& order) const;
  Result<PublicQuestion> project(const DisplayOrder& order) const;
  Result<OcclusionMaskPlan> occlusion_mask_plan(std::string_view key) const;

  // Texts.
  Result<std::string> prompt_text(std::string_view key) const;
  Result<std::string> answer_summary(std::string_view key) const;
  Result<SearchText> search_text() const;
  Result<KnowledgeText> knowledge_text(std::string_view key) const;

  // Duplicate identity: compact JSON without any item identifier, lists in canonical order.
  Result<std::string> duplicate_identity() const;
  Result<std::string> duplicate_hash() const;

  bool operator==(const ValidatedQuestion&) const = default;

 private:
  ValidatedQuestion(QuestionDefinition definition, std::vector<std::string> asset_ids)
      : definition_(std::move(definition)), asset_ids_(std::move(asset_ids)) {}

  QuestionDefinition definition_;
  std::vector<std::string> asset_ids_;
};

// Shared reference checks.
Result<void> member(std::string_view id, const std::vector<ChoiceOption>& options);
// References against a set: more references than members gives the item-count error, a
// reference outside the set or repeated gives the unique-references error.
Result<void> subset(const std::vector<std::string>& references, const std::set<std::string>& available);
// The first content equal to an earlier one (RichValue equality) fails.
bool distinct_content(const std::vector<const RichValue*>& contents);

// Checks a matching or grouping response's assignments.
Result<void> validate_assignments(const std::vector<Assignment>& assignments, const std::set<std::string>& items,
                                  const std::set<std::string>& targets, bool targets_unique);

}  // namespace varnel::study::cards::questions
