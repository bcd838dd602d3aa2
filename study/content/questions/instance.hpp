#pragma once

// A captured question instance: the validated question frozen for one practice presentation,
// with the card and note it came from, the note revision, the presentation key and the display
// order chosen for the session. Every later step of an attempt works on this frozen copy.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "study/content/questions/model.hpp"
#include "study/content/questions/validated_question.hpp"

namespace varnel::study::cards::questions {

inline constexpr std::uint32_t kSnapshotVersion = 1;

struct InstanceIdentity {
  std::string instance_id;
  std::string note_id;
  std::string card_id;
  std::int64_t note_revision = 0;
  bool operator==(const InstanceIdentity&) const = default;
};
constexpr auto json_record(json::Tag<InstanceIdentity>) {
  using R = InstanceIdentity;
  return json::record<R>("InstanceIdentity", json::required("instanceId", &R::instance_id),
                         json::required("noteId", &R::note_id), json::required("cardId", &R::card_id),
                         json::required("noteRevision", &R::note_revision));
}

class QuestionInstance {
 public:
  static Result<QuestionInstance> capture(InstanceIdentity identity, ValidatedQuestion question,
                                          std::string presentation_key, DisplayOrder order);
  static Result<QuestionInstance> restore(std::string_view text);

  // The stored JSON text (compact, keys in their fixed order).
  Result<std::string> to_json() const;

  Result<Evaluation> evaluate(const LearnerAnswer& answer) const;
  Result<PublicQuestion> question_for_attempt() const;

  const InstanceIdentity& identity() const { return identity_; }
  const std::string& instance_id() const { return identity_.instance_id; }
  const ValidatedQuestion& question() const { return question_; }
  const std::string& presentation_key() const { return presentation_key_; }
  const DisplayOrder& display_order() const { return display_order_; }
  // SHA-256 of the stored text, 64 lowercase hexadecimal digits.
  const std::string& instance_hash() const { return instance_hash_; }
  // The occlusion question the presentation key names, or null.
  const OcclusionQuestion* occlusion_target() const;

  bool operator==(const QuestionInstance&) const = default;

 private:
  QuestionInstance(InstanceIdentity identity, ValidatedQuestion question, std::string key, DisplayOrder order)
      : identity_(std::move(identity)),
        question_(std::move(question)),
        presentation_key_(std::move(key)),
        display_order_(std::move(order)) {}

  Expected<void, json::WriteError> write_stored(json::Sink& sink) const;

  InstanceIdentity identity_;
  ValidatedQuestion question_;
  std::string presentation_key_;
  DisplayOrder display_order_;
  std::string instance_hash_;
};

}  // namespace varnel::study::cards::questions
