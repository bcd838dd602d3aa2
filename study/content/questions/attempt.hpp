#pragma once

// A question attempt: one learner's work on one captured instance, a small revision-counted
// state machine. While answering, the answer may be saved any number of times; then it is
// checked once (objective kinds) or, for image occlusion, the answer is revealed once. Every
// accepted change raises the revision; each request carries the revision it was based on and an
// operation identifier, so a stale request is refused and a repeated one is answered as before.
//
// The practice code owns persistence: it stores the checkpoint (to_json), restores it for each
// command, applies one operation and stores the result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/error.hpp"
#include "study/content/questions/instance.hpp"
#include "study/content/questions/model.hpp"

namespace varnel::study::cards::questions {

inline constexpr std::uint32_t kAttemptVersion = 1;
inline constexpr std::int64_t kMaxResponseTimeMs = 86400000;

struct SaveAnswerRequest {
  std::string mutation_id;
  std::int64_t expected_revision = 0;
  LearnerAnswer answer;
  bool operator==(const SaveAnswerRequest&) const = default;
};
constexpr auto json_record(json::Tag<SaveAnswerRequest>) {
  using R = SaveAnswerRequest;
  return json::record<R>("SaveAnswerRequest", json::required("mutationId", &R::mutation_id),
                         json::required("expectedRevision", &R::expected_revision),
                         json::required("answer", &R::answer));
}

struct CheckAnswerRequest {
  std::string check_id;
  std::int64_t expected_revision = 0;
  LearnerAnswer answer;
  std::int64_t response_time_ms = 0;
  bool operator==(const CheckAnswerRequest&) const = default;
};
constexpr auto json_record(json::Tag<CheckAnswerRequest>) {
  using R = CheckAnswerRequest;
  return json::record<R>("CheckAnswerRequest", json::required("checkId", &R::check_id),
                         json::required("expectedRevision", &R::expected_revision),
                         json::required("answer", &R::answer),
                         json::required("responseTimeMs", &R::response_time_ms));
}

struct CheckedAnswer {
  CheckAnswerRequest request;  // its answer in admitted form
  std::int64_t checked_at_ms = 0;
  Evaluation evaluation;
  bool operator==(const CheckedAnswer&) const = default;
};
constexpr auto json_record(json::Tag<CheckedAnswer>) {
  using R = CheckedAnswer;
  return json::record<R>("CheckedAnswer", json::required("request", &R::request),
                         json::required("checkedAtMs", &R::checked_at_ms),
                         json::required("evaluation", &R::evaluation));
}

struct RevealAnswerRequest {
  std::string reveal_id;
  std::int64_t expected_revision = 0;
  std::int64_t response_time_ms = 0;
  bool operator==(const RevealAnswerRequest&) const = default;
};
constexpr auto json_record(json::Tag<RevealAnswerRequest>) {
  using R = RevealAnswerRequest;
  return json::record<R>("RevealAnswerRequest", json::required("revealId", &R::reveal_id),
                         json::required("expectedRevision", &R::expected_revision),
                         json::required("responseTimeMs", &R::response_time_ms));
}

struct RevealedAnswer {
  RevealAnswerRequest request;
  std::int64_t revealed_at_ms = 0;
  bool operator==(const RevealedAnswer&) const = default;
};
constexpr auto json_record(json::Tag<RevealedAnswer>) {
  using R = RevealedAnswer;
  return json::record<R>("RevealedAnswer", json::required("request", &R::request),
                         json::required("revealedAtMs", &R::revealed_at_ms));
}

struct Answering {
  std::optional<SaveAnswerRequest> saved;
  bool operator==(const Answering&) const = default;
};
constexpr auto json_record(json::Tag<Answering>) {
  using R = Answering;
  return json::record<R>("Answering", json::optional("saved", &R::saved));
}
struct Checked {
  CheckedAnswer record;
  bool operator==(const Checked&) const = default;
};
constexpr auto json_record(json::Tag<Checked>) {
  using R = Checked;
  return json::record<R>("Checked", json::required("record", &R::record));
}
struct Revealed {
  RevealedAnswer record;
  bool operator==(const Revealed&) const = default;
};
constexpr auto json_record(json::Tag<Revealed>) {
  using R = Revealed;
  return json::record<R>("Revealed", json::required("record", &R::record));
}

using AttemptState = std::variant<Answering, Checked, Revealed>;
constexpr auto json_union(json::Tag<AttemptState>) {
  return json::tagged_union<AttemptState>("AttemptState", "phase", {"answering", "checked", "revealed"});
}

// What the learner's screen may show of an attempt: the answer-free question and the progress
// of the current phase (the grade once checked, the hidden answer once revealed).
struct AttemptView {
  struct AnsweringProgress {
    std::optional<LearnerAnswer> saved_answer;
    bool operator==(const AnsweringProgress&) const = default;
  };
  struct CheckedProgress {
    std::string check_id;
    LearnerAnswer first_answer;
    std::int64_t response_time_ms = 0;
    std::int64_t checked_at_ms = 0;
    Evaluation evaluation;
    bool operator==(const CheckedProgress&) const = default;
  };
  struct RevealedProgress {
    std::string reveal_id;
    std::int64_t response_time_ms = 0;
    std::int64_t revealed_at_ms = 0;
    RichValue answer;
    OptionalRich explanation;
    bool operator==(const RevealedProgress&) const = default;
  };
  using Progress = std::variant<AnsweringProgress, CheckedProgress, RevealedProgress>;

  std::string instance_id;
  std::int64_t revision = 0;
  bool assisted = false;
  PublicQuestion question;
  Progress progress;

  // The sorted, distinct asset ids the view refers to.
  Result<std::vector<std::string>> asset_ids() const;
  bool operator==(const AttemptView&) const = default;
};
constexpr auto json_record(json::Tag<AttemptView::AnsweringProgress>) {
  using R = AttemptView::AnsweringProgress;
  return json::record<R>("AnsweringProgress", json::optional("savedAnswer", &R::saved_answer));
}
constexpr auto json_record(json::Tag<AttemptView::CheckedProgress>) {
  using R = AttemptView::CheckedProgress;
  return json::record<R>("CheckedProgress", json::required("checkId", &R::check_id),
                         json::required("firstAnswer", &R::first_answer),
                         json::required("responseTimeMs", &R::response_time_ms),
                         json::required("checkedAtMs", &R::checked_at_ms),
                         json::required("evaluation", &R::evaluation));
}
constexpr auto json_record(json::Tag<AttemptView::RevealedProgress>) {
  using R = AttemptView::RevealedProgress;
  return json::record<R>("RevealedProgress", json::required("revealId", &R::reveal_id),
                         json::required("responseTimeMs", &R::response_time_ms),
                         json::required("revealedAtMs", &R::revealed_at_ms), json::required("answer", &R::answer),
                         json::optional("explanation", &R::explanation));
}
constexpr auto json_union(json::Tag<AttemptView::Progress>) {
  return json::tagged_union<AttemptView::Progress>("AttemptProgress", "phase", {"answering", "checked", "revealed"});
}
constexpr auto json_record(json::Tag<AttemptView>) {
  using R = AttemptView;
  return json::record<R>("AttemptView", json::required("instanceId", &R::instance_id),
                         json::required("revision", &R::revision), json::required("assisted", &R::assisted),
                         json::required("question", &R::question), json::required("progress", &R::progress));
}

// The sorted, distinct asset ids of a learner-facing question (an occlusion image excluded).
Result<std::vector<std::string>> public_question_asset_ids(const PublicQuestion& question);
// The question as plain text for the tutor, without answers, grades or explanations.
Result<std::string> knowledge_prompt_text(const PublicQuestion& question);

// The next revision, or an error at 0 or below and at the 64-bit maximum.
Result<std::int64_t> next_revision(std::int64_t revision);

class QuestionAttempt {
 public:
  // A new attempt: answering without a saved answer, revision 1, not assisted.
  explicit QuestionAttempt(QuestionInstance instance) : instance_(std::move(instance)) {}

  static Result<QuestionAttempt> restore(std::string_view checkpoint);
  Result<std::string> to_json() const;

  Result<LearnerAnswer> admit_answer(const LearnerAnswer& answer) const;
  Result<std::int64_t> save_answer(const SaveAnswerRequest& request);
  Result<AttemptView> check_answer(const CheckAnswerRequest& request, std::int64_t check_time_ms);
  Result<AttemptView> reveal_answer(const RevealAnswerRequest& request, std::int64_t reveal_time_ms);
  Result<std::int64_t> mark_assisted();
  Result<AttemptView> view() const;

  const QuestionInstance& instance() const { return instance_; }
  const AttemptState& state() const { return state_; }
  std::int64_t revision() const { return revision_; }
  bool assisted() const { return assisted_; }

  bool operator==(const QuestionAttempt&) const = default;

 private:
  static Result<LearnerAnswer> admit(const QuestionInstance& instance, const LearnerAnswer& answer);

  QuestionAttempt(QuestionInstance instance, AttemptState state, std::int64_t revision, bool assisted)
      : instance_(std::move(instance)), state_(std::move(state)), revision_(revision), assisted_(assisted) {}

  QuestionInstance instance_;
  AttemptState state_ = Answering{};
  std::int64_t revision_ = 1;
  bool assisted_ = false;
};

// JSON forms of the requests, for the command adapters that receive them.
}  // namespace varnel::study::cards::questions
