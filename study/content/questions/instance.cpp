#include "study/content/questions/instance.hpp"

#include <algorithm>

#include "study/content/identifiers.hpp"
#include "study/content/questions/json_read.hpp"
#include "study/content/questions/metadata.hpp"
#include "study/content/rich_content.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

constexpr std::string_view kMalformed = "The captured question has an unsupported or malformed structure.";

struct StoredInstance {
  std::uint32_t snapshot_version = 0;
  std::uint32_t grading_policy_version = 0;
  InstanceIdentity identity;
  QuestionDefinition definition;
  std::string presentation_key;
  DisplayOrder display_order;
};

Expected<InstanceIdentity, std::string> decode_identity(const json::Value& value) {
  json::ObjectReader r(value, "identity");
  InstanceIdentity identity;
  r.required("instanceId", identity.instance_id) && r.required("noteId", identity.note_id) &&
      r.required("cardId", identity.card_id) && r.required("noteRevision", identity.note_revision) &&
      r.no_other_keys();
  if (!r.ok()) return unexpected(r.error());
  return identity;
}

Expected<StoredInstance, std::string> decode_stored(const json::Value& value) {
  json::ObjectReader r(value, "instance");
  StoredInstance stored;
  json::Value identity;
  json::Value definition;
  json::Value order;
  detail::read_u32(r, "snapshotVersion", stored.snapshot_version) &&
      detail::read_u32(r, "gradingPolicyVersion", stored.grading_policy_version) && r.required("identity", identity) &&
      r.required("definition", definition) && r.required("presentationKey", stored.presentation_key) &&
      r.required("displayOrder", order) && r.no_other_keys();
  if (!r.ok()) return unexpected(r.error());
  auto decoded_identity = decode_identity(identity);
  if (!decoded_identity) return unexpected(decoded_identity.error());
  auto decoded_definition = decode_definition(definition);
  if (!decoded_definition) return unexpected(decoded_definition.error());
  auto decoded_order = decode_display_order(order);
  if (!decoded_order) return unexpected(decoded_order.error());
  stored.identity = std::move(*decoded_identity);
  stored.definition = std::move(*decoded_definition);
  stored.display_order = std::move(*decoded_order);
  return stored;
}

}  // namespace

Result<QuestionInstance> QuestionInstance::capture(InstanceIdentity identity, ValidatedQuestion question,
                                                   std::string presentation_key, DisplayOrder order) {
  if (auto r = validate_entity_id(identity.instance_id, "question instance"); !r) return fail(r.error());
  if (auto r = validate_entity_id(identity.note_id, "question note"); !r) return fail(r.error());
  if (auto r = validate_entity_id(identity.card_id, "question card"); !r) return fail(r.error());
  if (identity.note_revision <= 0) return invalid("A question instance requires a positive note revision.");
  const auto keys = question.presentation_keys();
  if (std::find(keys.begin(), keys.end(), presentation_key) == keys.end()) {
    return invalid("The question presentation does not exist.");
  }
  if (auto r = question.validate_order(order); !r) return fail(r.error());
  QuestionInstance instance(std::move(identity), std::move(question), std::move(presentation_key), std::move(order));
  auto text = instance.to_json();
  if (!text) return fail(text.error());
  instance.instance_hash_ = json::sha256_hex(*text);
  return instance;
}

Expected<void, json::WriteError> QuestionInstance::write_stored(json::Sink& sink) const {
  json::Value identity = json::Value::object();
  identity["instanceId"] = identity_.instance_id;
  identity["noteId"] = identity_.note_id;
  identity["cardId"] = identity_.card_id;
  identity["noteRevision"] = identity_.note_revision;
  json::Value key = presentation_key_;
  // The definition is streamed rather than copied into the record: it may be a megabyte.
  const std::string head = R"({"snapshotVersion":)" + std::to_string(kSnapshotVersion) +
                           R"(,"gradingPolicyVersion":)" + std::to_string(kGradingPolicyVersion) + R"(,"identity":)";
  if (!sink.write(head)) return unexpected(json::WriteError::kSinkRefused);
  if (auto r = json::write_compact(identity, sink); !r) return r;
  if (!sink.write(R"(,"definition":)")) return unexpected(json::WriteError::kSinkRefused);
  if (auto r = write_definition(question_.definition(), sink); !r) return r;
  if (!sink.write(R"(,"presentationKey":)")) return unexpected(json::WriteError::kSinkRefused);
  if (auto r = json::write_compact(key, sink); !r) return r;
  if (!sink.write(R"(,"displayOrder":)")) return unexpected(json::WriteError::kSinkRefused);
  if (auto r = json::write_compact(questions::to_json(display_order_), sink); !r) return r;
  if (!sink.write("}")) return unexpected(json::WriteError::kSinkRefused);
  return {};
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
  auto stored = decode_stored(*value);
  if (!stored) return invalid(std::string(kMalformed));
  if (stored->snapshot_version != kSnapshotVersion || stored->grading_policy_version != kGradingPolicyVersion) {
    return fail("unsupported_question_snapshot", "This captured question or grading policy is not supported.");
  }
  auto question = ValidatedQuestion::validate(std::move(stored->definition));
  if (!question) return fail(question.error());
  return capture(std::move(stored->identity), std::move(*question), std::move(stored->presentation_key),
                 std::move(stored->display_order));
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
  auto plan = question_.occlusion_mask_plan(presentation_key_);
  if (!plan) return fail(plan.error());
  auto prompt_assets = rich_content::collect_asset_ids(target->prompt.json);
  if (!prompt_assets) return fail(prompt_assets.error());
  if (std::find(prompt_assets->begin(), prompt_assets->end(), plan->image_asset_id) != prompt_assets->end()) {
    return fail("occlusion_source_in_prompt",
                "The unmasked source image cannot also be embedded in the question prompt.");
  }
  PublicOcclusionQuestion out{target->prompt, {}};
  for (const auto& mask : plan->masks) {
    if (std::find(plan->target_mask_ids.begin(), plan->target_mask_ids.end(), mask.id) !=
        plan->target_mask_ids.end()) {
      out.target_rectangles.push_back(mask.rect);
    }
  }
  return PublicQuestion(std::move(out));
}

}  // namespace varnel::study::cards::questions
