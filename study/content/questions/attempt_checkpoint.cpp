// The attempt checkpoint: one compact JSON text holding the instance text, the revision, the
// assisted flag and the state. Restoring is strict: besides parsing, the instance must rebuild,
// the revision must agree with the recorded request and the assisted flag, and the recorded
// answers and grade must be exactly what the frozen question yields today.

#include "study/content/identifiers.hpp"
#include "study/content/questions/json_read.hpp"
#include "study/content/questions/attempt.hpp"
#include "study/content/questions/metadata.hpp"

namespace varnel::study::cards::questions {
namespace {

Unexpected<CommandError> invalid(std::string message) { return fail("invalid_question", std::move(message)); }

constexpr std::string_view kMalformed = "The attempt has an unsupported or malformed structure.";

template <class T, class Decode>
bool nested(json::ObjectReader& r, std::string_view key, T& out, Decode decode) {
  json::Value member;
  if (!r.required(key, member)) return false;
  auto decoded = decode(member);
  if (!decoded) return r.fail(std::string(key) + ": " + decoded.error());
  out = std::move(*decoded);
  return true;
}

Expected<CheckedAnswer, std::string> decode_checked(const json::Value& value) {
  json::ObjectReader r(value, "checked answer");
  CheckedAnswer record;
  nested(r, "request", record.request, decode_check_request) && r.required("checkedAtMs", record.checked_at_ms) &&
      nested(r, "evaluation", record.evaluation, decode_evaluation) && r.no_other_keys();
  if (!r.ok()) return unexpected(r.error());
  return record;
}

Expected<RevealedAnswer, std::string> decode_revealed(const json::Value& value) {
  json::ObjectReader r(value, "revealed answer");
  RevealedAnswer record;
  nested(r, "request", record.request, decode_reveal_request) &&
      r.required("revealedAtMs", record.revealed_at_ms) && r.no_other_keys();
  if (!r.ok()) return unexpected(r.error());
  return record;
}

Expected<AttemptState, std::string> decode_state(const json::Value& value) {
  json::ObjectReader r(value, "state");
  std::string phase;
  if (!r.required("phase", phase)) return unexpected(r.error());
  AttemptState state;
  if (phase == "answering") {
    Answering answering;
    const json::Value* saved = r.find("saved");
    if (saved != nullptr && !saved->is_null()) {
      auto request = decode_save_request(*saved);
      if (!request) return unexpected(request.error());
      answering.saved = std::move(*request);
    }
    state = std::move(answering);
  } else if (phase == "checked") {
    Checked checked;
    nested(r, "record", checked.record, decode_checked);
    state = std::move(checked);
  } else if (phase == "revealed") {
    Revealed revealed;
    nested(r, "record", revealed.record, decode_revealed);
    state = std::move(revealed);
  } else {
    return unexpected(std::string("unknown phase"));
  }
  if (!r.no_other_keys()) return unexpected(r.error());
  return state;
}

}  // namespace

Expected<SaveAnswerRequest, std::string> decode_save_request(const json::Value& value) {
  json::ObjectReader r(value, "save request");
  SaveAnswerRequest request;
  r.required("mutationId", request.mutation_id) && r.required("expectedRevision", request.expected_revision) &&
      nested(r, "answer", request.answer, decode_answer) && r.no_other_keys();
  if (!r.ok()) return unexpected(r.error());
  return request;
}

Expected<CheckAnswerRequest, std::string> decode_check_request(const json::Value& value) {
  json::ObjectReader r(value, "check request");
  CheckAnswerRequest request;
  r.required("checkId", request.check_id) && r.required("expectedRevision", request.expected_revision) &&
      nested(r, "answer", request.answer, decode_answer) &&
      r.required("responseTimeMs", request.response_time_ms) && r.no_other_keys();
  if (!r.ok()) return unexpected(r.error());
  return request;
}

Expected<RevealAnswerRequest, std::string> decode_reveal_request(const json::Value& value) {
  json::ObjectReader r(value, "reveal request");
  RevealAnswerRequest request;
  r.required("revealId", request.reveal_id) && r.required("expectedRevision", request.expected_revision) &&
      r.required("responseTimeMs", request.response_time_ms) && r.no_other_keys();
  if (!r.ok()) return unexpected(r.error());
  return request;
}

json::Value to_json(const SaveAnswerRequest& request) {
  json::Value out = json::Value::object();
  out["mutationId"] = request.mutation_id;
  out["expectedRevision"] = request.expected_revision;
  out["answer"] = to_json(request.answer);
  return out;
}

json::Value to_json(const CheckAnswerRequest& request) {
  json::Value out = json::Value::object();
  out["checkId"] = request.check_id;
  out["expectedRevision"] = request.expected_revision;
  out["answer"] = to_json(request.answer);
  out["responseTimeMs"] = request.response_time_ms;
  return out;
}

json::Value to_json(const RevealAnswerRequest& request) {
  json::Value out = json::Value::object();
  out["revealId"] = request.reveal_id;
  out["expectedRevision"] = request.expected_revision;
  out["responseTimeMs"] = request.response_time_ms;
  return out;
}

json::Value to_json(const AttemptState& state) {
  json::Value out = json::Value::object();
  if (const auto* answering = std::get_if<Answering>(&state)) {
    out["phase"] = "answering";
    out["saved"] = answering->saved ? to_json(*answering->saved) : json::Value(nullptr);
  } else if (const auto* checked = std::get_if<Checked>(&state)) {
    json::Value record = json::Value::object();
    record["request"] = to_json(checked->record.request);
    record["checkedAtMs"] = checked->record.checked_at_ms;
    record["evaluation"] = to_json(checked->record.evaluation);
    out["phase"] = "checked";
    out["record"] = std::move(record);
  } else {
    const auto& revealed = std::get<Revealed>(state);
    json::Value record = json::Value::object();
    record["request"] = to_json(revealed.record.request);
    record["revealedAtMs"] = revealed.record.revealed_at_ms;
    out["phase"] = "revealed";
    out["record"] = std::move(record);
  }
  return out;
}

Result<std::string> QuestionAttempt::to_json() const {
  auto instance_text = instance_.to_json();
  if (!instance_text) return fail(instance_text.error());
  json::Value stored = json::Value::object();
  stored["attemptVersion"] = kAttemptVersion;
  stored["instance"] = std::move(*instance_text);
  stored["revision"] = revision_;
  stored["assisted"] = assisted_;
  stored["state"] = questions::to_json(state_);
  if (auto size = bounded_size(stored, kAttemptBudget); !size) return fail(size.error());
  auto text = json::to_compact(stored);
  if (!text) return invalid("The attempt could not be encoded.");
  return std::move(*text);
}

Result<QuestionAttempt> QuestionAttempt::restore(std::string_view checkpoint) {
  if (checkpoint.size() > kAttemptBudget) return invalid("The attempt exceeds its byte budget.");
  auto value = json::parse_strict(checkpoint, json::DecodeLimits{kAttemptBudget, 512});
  if (!value) return invalid(std::string(kMalformed));
  json::ObjectReader r(*value, "attempt");
  std::uint32_t version = 0;
  std::string instance_text;
  std::int64_t revision = 0;
  bool assisted = false;
  AttemptState state;
  detail::read_u32(r, "attemptVersion", version) && r.required("instance", instance_text) &&
      r.required("revision", revision) && r.required("assisted", assisted) &&
      nested(r, "state", state, decode_state) && r.no_other_keys();
  if (!r.ok()) return invalid(std::string(kMalformed));
  if (version != kAttemptVersion) {
    return fail("unsupported_question_attempt", "This question-attempt version is not supported.");
  }
  auto instance = QuestionInstance::restore(instance_text);
  if (!instance) return fail(instance.error());
  if (auto shown = instance->question_for_attempt(); !shown) return fail(shown.error());
  if (revision < 1) return invalid("The attempt revision is invalid.");

  const std::int64_t a = assisted ? 1 : 0;
  if (const auto* answering = std::get_if<Answering>(&state)) {
    if (!answering->saved) {
      if (revision != 1 + a) return invalid("The unanswered attempt has an invalid revision.");
    } else {
      const SaveAnswerRequest& saved = *answering->saved;
      if (auto id = validate_entity_id(saved.mutation_id, "answer mutation"); !id) return fail(id.error());
      auto admitted = admit(*instance, saved.answer);
      if (!admitted) return fail(admitted.error());
      auto expected = next_revision(saved.expected_revision);
      if (!expected) return fail(expected.error());
      bool consistent = *admitted == saved.answer && revision == *expected;
      if (!consistent && *admitted == saved.answer && assisted) {
        auto after_help = next_revision(*expected);
        if (!after_help) return fail(after_help.error());
        consistent = revision == *after_help;
      }
      if (!consistent) return invalid("The saved answer does not match its receipt.");
    }
  } else if (const auto* checked = std::get_if<Checked>(&state)) {
    const CheckedAnswer& record = checked->record;
    if (auto id = validate_entity_id(record.request.check_id, "answer check"); !id) return fail(id.error());
    if (record.request.response_time_ms < 0 || record.request.response_time_ms > kMaxResponseTimeMs) {
      return invalid("The response time is outside the supported range.");
    }
    auto admitted = admit(*instance, record.request.answer);
    if (!admitted) return fail(admitted.error());
    auto evaluation = instance->evaluate(*admitted);
    if (!evaluation) return fail(evaluation.error());
    auto expected = next_revision(record.request.expected_revision);
    if (!expected) return fail(expected.error());
    const bool consistent = *admitted == record.request.answer && *evaluation == record.evaluation &&
                            record.checked_at_ms >= 0 && revision == *expected;
    if (!consistent) return invalid("The checked answer does not match its frozen evidence.");
  } else {
    const RevealedAnswer& record = std::get<Revealed>(state).record;
    if (!instance->question().is_image_occlusion()) return invalid("This is not a self-assessed image question.");
    if (instance->occlusion_target() == nullptr) return invalid("The captured image target is unavailable.");
    if (auto id = validate_entity_id(record.request.reveal_id, "answer reveal"); !id) return fail(id.error());
    if (record.request.response_time_ms < 0 || record.request.response_time_ms > kMaxResponseTimeMs) {
      return invalid("The response time is outside the supported range.");
    }
    const bool consistent =
        record.request.expected_revision == 1 + a && revision == 2 + a && record.revealed_at_ms >= 0;
    if (!consistent) return invalid("The self-assessed reveal does not match its captured evidence.");
  }
  return QuestionAttempt(std::move(*instance), std::move(state), revision, assisted);
}

}  // namespace varnel::study::cards::questions
