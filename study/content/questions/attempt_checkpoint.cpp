// The attempt checkpoint: one compact JSON text holding the instance text, the revision, the
// assisted flag and the state. Restoring is strict: besides parsing, the instance must rebuild,
// the revision must agree with the recorded request and the assisted flag, and the recorded
// answers and grade must be exactly what the frozen question yields today.

#include "study/content/identifiers.hpp"
#include "study/content/questions/attempt.hpp"
#include "study/content/questions/metadata.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

constexpr std::string_view kMalformed = "The attempt has an unsupported or malformed structure.";

// The stored attempt: the instance's own stored text as a string, then the attempt's state.
struct StoredAttempt {
  std::uint32_t attempt_version = 0;
  std::string instance;
  std::int64_t revision = 0;
  bool assisted = false;
  json::Borrowed<AttemptState> state;
};
constexpr auto json_record(json::Tag<StoredAttempt>) {
  using R = StoredAttempt;
  return json::record<R>("StoredAttempt", json::required("attemptVersion", &R::attempt_version),
                         json::required("instance", &R::instance), json::required("revision", &R::revision),
                         json::required("assisted", &R::assisted), json::required("state", &R::state));
}

}  // namespace

Result<std::string> QuestionAttempt::to_json() const {
  auto instance_text = VARNEL_TRY(instance_.to_json());
  const StoredAttempt stored{kAttemptVersion, std::move(instance_text), revision_, assisted_,
                             json::Borrowed(state_)};
  auto size = VARNEL_TRY(bounded_size(stored, kAttemptBudget));
  json::StringSink text;
  text.text.reserve(size);
  if (!json::write(stored, text)) return invalid("The attempt could not be encoded.");
  return std::move(text.text);
}

Result<QuestionAttempt> QuestionAttempt::restore(std::string_view checkpoint) {
  if (checkpoint.size() > kAttemptBudget) return invalid("The attempt exceeds its byte budget.");
  auto value = json::parse_strict(checkpoint, json::DecodeLimits{kAttemptBudget, 512});
  if (!value) return invalid(std::string(kMalformed));
  auto stored = json::decode<StoredAttempt>(*value);
  if (!stored) return invalid(std::string(kMalformed));
  const std::uint32_t version = stored->attempt_version;
  const std::string& instance_text = stored->instance;
  const std::int64_t revision = stored->revision;
  const bool assisted = stored->assisted;
  AttemptState state = std::move(stored->state).take();
  if (version != kAttemptVersion) {
    return fail("unsupported_question_attempt", "This question-attempt version is not supported.");
  }
  auto instance = VARNEL_TRY(QuestionInstance::restore(instance_text));
  VARNEL_TRY(instance.question_for_attempt());
  if (revision < 1) return invalid("The attempt revision is invalid.");

  const std::int64_t a = assisted ? 1 : 0;
  if (const auto* answering = std::get_if<Answering>(&state)) {
    if (!answering->saved) {
      if (revision != 1 + a) return invalid("The unanswered attempt has an invalid revision.");
    } else {
      const SaveAnswerRequest& saved = *answering->saved;
      VARNEL_TRY(validate_entity_id(saved.mutation_id, "answer mutation"));
      auto admitted = VARNEL_TRY(admit(instance, saved.answer));
      auto expected = VARNEL_TRY(next_revision(saved.expected_revision));
      bool consistent = admitted == saved.answer && revision == expected;
      if (!consistent && admitted == saved.answer && assisted) {
        auto after_help = VARNEL_TRY(next_revision(expected));
        consistent = revision == after_help;
      }
      if (!consistent) return invalid("The saved answer does not match its receipt.");
    }
  } else if (const auto* checked = std::get_if<Checked>(&state)) {
    const CheckedAnswer& record = checked->record;
    VARNEL_TRY(validate_entity_id(record.request.check_id, "answer check"));
    if (record.request.response_time_ms < 0 || record.request.response_time_ms > kMaxResponseTimeMs) {
      return invalid("The response time is outside the supported range.");
    }
    auto admitted = VARNEL_TRY(admit(instance, record.request.answer));
    auto evaluation = VARNEL_TRY(instance.evaluate(admitted));
    auto expected = VARNEL_TRY(next_revision(record.request.expected_revision));
    const bool consistent = admitted == record.request.answer && evaluation == record.evaluation &&
                            record.checked_at_ms >= 0 && revision == expected;
    if (!consistent) return invalid("The checked answer does not match its frozen evidence.");
  } else {
    const RevealedAnswer& record = std::get<Revealed>(state).record;
    if (!instance.question().is_image_occlusion()) return invalid("This is not a self-assessed image question.");
    if (instance.occlusion_target() == nullptr) return invalid("The captured image target is unavailable.");
    VARNEL_TRY(validate_entity_id(record.request.reveal_id, "answer reveal"));
    if (record.request.response_time_ms < 0 || record.request.response_time_ms > kMaxResponseTimeMs) {
      return invalid("The response time is outside the supported range.");
    }
    const bool consistent =
        record.request.expected_revision == 1 + a && revision == 2 + a && record.revealed_at_ms >= 0;
    if (!consistent) return invalid("The self-assessed reveal does not match its captured evidence.");
  }
  return QuestionAttempt(std::move(instance), std::move(state), revision, assisted);
}

}  // namespace varnel::study::cards::questions
