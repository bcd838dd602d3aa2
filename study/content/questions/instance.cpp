#include "study/content/questions/instance.hpp"

#include <algorithm>

#include "study/content/identifiers.hpp"
#include "study/content/questions/metadata.hpp"
#include "study/content/rich_content.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

constexpr std::string_view kMalformed = "The captured question has an unsupported or malformed structure.";

// The stored form. Written from the instance's own parts: the definition is borrowed rather than
// copied, it may be a megabyte.
struct StoredInstance {
  std::uint32_t snapshot_version = 0;
  std::uint32_t grading_policy_version = 0;
  json::Borrowed<InstanceIdentity> identity;
  json::Borrowed<QuestionDefinition> definition;
  json::Borrowed<std::string> presentation_key;
  json::Borrowed<DisplayOrder> display_order;
};
constexpr auto json_record(json::Tag<StoredInstance>) {
  using R = StoredInstance;
  return json::record<R>("StoredInstance", json::required("snapshotVersion", &R::snapshot_version),
                         json::required("gradingPolicyVersion", &R::grading_policy_version),
                         json::required("identity", &R::identity), json::required("definition", &R::definition),
                         json::required("presentationKey", &R::presentation_key),
                         json::required("displayOrder", &R::display_order));
}

}  // namespace

Result<QuestionInstance> QuestionInstance::capture(InstanceIdentity identity, ValidatedQuestion question,
                                                   std::string presentation_key, DisplayOrder order) {
  VARNEL_TRY(validate_entity_id(identity.instance_id, "question instance"));
  VARNEL_TRY(validate_entity_id(identity.note_id, "question note"));
  VARNEL_TRY(validate_entity_id(identity.card_id, "question card"));
  if (identity.note_revision <= 0) return invalid("A question instance requires a positive note revision.");
  const auto keys = question.presentation_keys();
  if (std::find(keys.begin(), keys.end(), presentation_key) == keys.end()) {
    return invalid("The question presentation does not exist.");
  }
  VARNEL_TRY(question.validate_order(order));
  QuestionInstance instance(std::move(identity), std::move(question), std::move(presentation_key), std::move(order));
  auto text = VARNEL_TRY(instance.to_json());
  instance.instance_hash_ = json::sha256_hex(text);
  return instance;
}

Expected<void, json::WriteError> QuestionInstance::write_stored(json::Sink& sink) const {
  const StoredInstance stored{kSnapshotVersion, kGradingPolicyVersion, json::Borrowed(identity_),
                              json::Borrowed(question_.definition()), json::Borrowed(presentation_key_),
                              json::Borrowed(display_order_)};
  return json::write(stored, sink);
}

Result<std::string> QuestionInstance::to_json() const {
  json::CountingSink counter(kInstanceBudget);
  if (!write_stored(counter)) return invalid("The question data exceeds its byte budget.");
  json::StringSink text;
  text.text.reserve(counter.count());
  if (!write_stored(text)) return invalid("The captured question could not be encoded.");
  return std::move(text.text);
}

Result<QuestionInstance> QuestionInstance::restore(std::string_view text) {
  if (text.size() > kInstanceBudget) return invalid("The captured question exceeds its byte budget.");
  auto value = json::parse_strict(text, json::DecodeLimits{kInstanceBudget, 512});
  if (!value) return invalid(std::string(kMalformed));
  auto stored = json::decode<StoredInstance>(*value);
  if (!stored) return invalid(std::string(kMalformed));
  if (stored->snapshot_version != kSnapshotVersion || stored->grading_policy_version != kGradingPolicyVersion) {
    return fail("unsupported_question_snapshot", "This captured question or grading policy is not supported.");
  }
  auto question = VARNEL_TRY(ValidatedQuestion::validate(std::move(stored->definition).take()));
  return capture(std::move(stored->identity).take(), std::move(question), std::move(stored->presentation_key).take(),
                 std::move(stored->display_order).take());
}

Result<Evaluation> QuestionInstance::evaluate(const LearnerAnswer& answer) const {
  if (answer.schema_version != 1) {
    return fail("unsupported_question_response", "This response version is not supported.");
  }
  if (answer.instance_id != identity_.instance_id) {
    return invalid("The response belongs to a different question instance.");
  }
  return question_.evaluate(answer.response);
}

const OcclusionQuestion* QuestionInstance::occlusion_target() const {
  const auto* q = std::get_if<ImageOcclusionQuestion>(&question_.body());
  if (q == nullptr) return nullptr;
  for (const auto& o : q->questions) {
    if (o.id == presentation_key_) return &o;
  }
  return nullptr;
}

Result<PublicQuestion> QuestionInstance::question_for_attempt() const {
  if (!question_.is_image_occlusion()) return question_.project(display_order_);
  const OcclusionQuestion* target = occlusion_target();
  if (target == nullptr) return invalid("The captured image target is unavailable.");
  auto plan = VARNEL_TRY(question_.occlusion_mask_plan(presentation_key_));
  auto prompt_assets = VARNEL_TRY(rich_content::collect_asset_ids(target->prompt.json));
  if (std::find(prompt_assets.begin(), prompt_assets.end(), plan.image_asset_id) != prompt_assets.end()) {
    return fail("occlusion_source_in_prompt",
                "The unmasked source image cannot also be embedded in the question prompt.");
  }
  PublicOcclusionQuestion out{target->prompt, {}};
  for (const auto& mask : plan.masks) {
    if (std::find(plan.target_mask_ids.begin(), plan.target_mask_ids.end(), mask.id) !=
        plan.target_mask_ids.end()) {
      out.target_rectangles.push_back(mask.rect);
    }
  }
  return PublicQuestion(std::move(out));
}

}  // namespace varnel::study::cards::questions
