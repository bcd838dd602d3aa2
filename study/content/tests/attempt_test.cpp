#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "study/content/questions/attempt.hpp"
#include "study/content/questions/instance.hpp"
#include "study/content/tests/question_builders.hpp"

namespace varnel::study::cards::questions {
namespace {

using testing::expect_error;
using testing::id;
using testing::parse;

const std::string kInstance = id(1, '5');
const std::string kNote = id(2, '5');
const std::string kCard = id(3, '5');

QuestionInstance capture(const json::Value& definition, std::string key = "main", std::string seed = "seed") {
  ValidatedQuestion q = testing::validated(definition);
  DisplayOrder order = q.display_order(seed);
  auto instance = QuestionInstance::capture({kInstance, kNote, kCard, 4}, std::move(q), std::move(key), order);
  if (!instance) throw std::runtime_error(instance.error().message);
  return *instance;
}

LearnerAnswer select_answer(std::vector<int> options, const std::string& instance = kInstance) {
  SelectAllResponse response;
  for (int n : options) response.selected_option_ids.push_back(id(n));
  return LearnerAnswer{1, instance, response};
}

LearnerAnswer single_answer(int option) { return LearnerAnswer{1, kInstance, SingleChoiceResponse{id(option)}}; }

// ---------------------------------------------------------------------------------------------
// Captured instances

TEST(QuestionInstance, CaptureChecksIdentityKeyAndOrder) {
  ValidatedQuestion q = testing::validated(testing::single_choice());
  const DisplayOrder order = q.display_order("s");
  struct Case {
    InstanceIdentity identity;
    std::string key;
    DisplayOrder order;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {{"abc", kNote, kCard, 1}, "main", order, "invalid_identifier", "The question instance identifier is invalid."},
      {{kInstance, kNote.substr(1), kCard, 1}, "main", order, "invalid_identifier", "The question note identifier is invalid."},
      {{kInstance, kNote, kCard + "0", 1}, "main", order, "invalid_identifier", "The question card identifier is invalid."},
      {{kInstance, kNote, kCard, 0}, "main", order, "invalid_question", "A question instance requires a positive note revision."},
      {{kInstance, kNote, kCard, 1}, "other", order, "invalid_question", "The question presentation does not exist."},
      {{kInstance, kNote, kCard, 1}, "main", DisplayOrder{{id(1)}, {}}, "invalid_question", "A displayed order must contain every item exactly once."},
  };
  for (const auto& c : cases) expect_error(QuestionInstance::capture(c.identity, q, c.key, c.order), c.code, c.message);
  auto upper = QuestionInstance::capture({id(1, 'F'), kNote, kCard, 1}, q, "main", order);
  EXPECT_TRUE(upper.has_value());
}

TEST(QuestionInstance, RoundTripsWithTheSameHash) {
  const QuestionInstance instance = capture(testing::matching());
  auto text = instance.to_json();
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with(R"({"snapshotVersion":1,"gradingPolicyVersion":1,"identity":{"instanceId":")"));
  EXPECT_EQ(instance.instance_hash(), json::sha256_hex(*text));
  auto restored = QuestionInstance::restore(*text);
  ASSERT_TRUE(restored.has_value()) << restored.error().message;
  EXPECT_EQ(*restored, instance);

  // Another valid order is another instance; an order that leaves an item out is refused.
  json::Value stored = parse(*text);
  std::swap(stored["displayOrder"]["targetIds"][0], stored["displayOrder"]["targetIds"][1]);
  auto reordered = QuestionInstance::restore(*json::to_compact(stored));
  ASSERT_TRUE(reordered.has_value());
  EXPECT_NE(reordered->instance_hash(), instance.instance_hash());
  stored["displayOrder"]["targetIds"].erase(0);
  expect_error(QuestionInstance::restore(*json::to_compact(stored)), "invalid_question",
               "A displayed order must contain every item exactly once.");
}

TEST(QuestionInstance, RestoreRefusesOtherVersionsShapesAndSizes) {
  const std::string text = *capture(testing::single_choice()).to_json();
  auto edited = [&](const std::function<void(json::Value&)>& change) {
    json::Value v = parse(text);
    change(v);
    return *json::to_compact(v);
  };
  expect_error(QuestionInstance::restore(edited([](json::Value& v) { v["snapshotVersion"] = 2; })),
               "unsupported_question_snapshot", "This captured question or grading policy is not supported.");
  expect_error(QuestionInstance::restore(edited([](json::Value& v) { v["gradingPolicyVersion"] = 2; })),
               "unsupported_question_snapshot", "This captured question or grading policy is not supported.");
  for (const auto& malformed : {edited([](json::Value& v) { v["extra"] = 1; }),
                                edited([](json::Value& v) { v["identity"]["extra"] = 1; }),
                                edited([](json::Value& v) { v.erase("presentationKey"); }), text + "x"}) {
    expect_error(QuestionInstance::restore(malformed), "invalid_question",
                 "The captured question has an unsupported or malformed structure.");
  }
  expect_error(QuestionInstance::restore(edited([](json::Value& v) { v["identity"]["noteRevision"] = 0; })),
               "invalid_question", "A question instance requires a positive note revision.");
  // Exactly the budget is read (and then refused for what it holds); one byte more is not read.
  std::string padded = text;
  padded.append(1016384 - padded.size(), ' ');
  EXPECT_TRUE(QuestionInstance::restore(padded).has_value());
  padded.push_back(' ');
  expect_error(QuestionInstance::restore(padded), "invalid_question", "The captured question exceeds its byte budget.");
}

TEST(QuestionInstance, EvaluatesOnlyItsOwnAnswers) {
  const QuestionInstance instance = capture(testing::single_choice());
  EXPECT_EQ(instance.evaluate(single_answer(2))->verdict, Verdict::kCorrect);
  expect_error(instance.evaluate(LearnerAnswer{1, id(9, '5'), SingleChoiceResponse{id(2)}}), "invalid_question",
               "The response belongs to a different question instance.");
  expect_error(instance.evaluate(LearnerAnswer{2, kInstance, SingleChoiceResponse{id(2)}}),
               "unsupported_question_response", "This response version is not supported.");
}

TEST(QuestionInstance, OcclusionQuestionForAttempt) {
  const QuestionInstance instance = capture(testing::image_occlusion("hide_all"), id(2, '2'));
  auto shown = instance.question_for_attempt();
  ASSERT_TRUE(shown.has_value());
  const auto& occlusion = std::get<PublicOcclusionQuestion>(*shown);
  // The target's masks in plan (authored) order: mask 2 before mask 3.
  ASSERT_EQ(occlusion.target_rectangles.size(), 2u);
  EXPECT_EQ(occlusion.target_rectangles[0], (NormalizedRect{0.0, 0.0, 0.1, 0.1}));
  EXPECT_EQ(occlusion.target_rectangles[1], (NormalizedRect{0.8, 0.8, 0.2, 0.2}));

  json::Value leaking = testing::image_occlusion();
  leaking["question"]["questions"][0]["prompt"] = testing::image_doc(id(99, '9'));
  expect_error(capture(leaking, id(1, '2')).question_for_attempt(), "occlusion_source_in_prompt",
               "The unmasked source image cannot also be embedded in the question prompt.");
}

// ---------------------------------------------------------------------------------------------
// Attempts

SaveAnswerRequest save(int mutation, std::int64_t revision, LearnerAnswer answer) {
  return SaveAnswerRequest{id(mutation, '6'), revision, std::move(answer)};
}
CheckAnswerRequest check(int n, std::int64_t revision, LearnerAnswer answer, std::int64_t ms = 1500) {
  return CheckAnswerRequest{id(n, '7'), revision, std::move(answer), ms};
}
RevealAnswerRequest reveal(int n, std::int64_t revision, std::int64_t ms = 900) {
  return RevealAnswerRequest{id(n, '8'), revision, ms};
}

TEST(QuestionAttempt, SavesAreRevisionedAndRepeatable) {
  QuestionAttempt attempt(capture(testing::select_all()));
  EXPECT_EQ(attempt.revision(), 1);
  EXPECT_EQ(*attempt.save_answer(save(1, 1, select_answer({3, 1}))), 2);
  // Stored in admitted form: option 1 before option 3.
  const auto& saved = std::get<Answering>(attempt.state()).saved;
  EXPECT_EQ(std::get<SelectAllResponse>(saved->answer.response).selected_option_ids, (std::vector<std::string>{id(1), id(3)}));
  // The same request in another listing order is a repetition and changes nothing.
  EXPECT_EQ(*attempt.save_answer(save(1, 1, select_answer({1, 3}))), 2);
  expect_error(attempt.save_answer(save(1, 1, select_answer({1}))), "question_operation_conflict",
               "This operation identity was already used for a different answer.");
  EXPECT_EQ(*attempt.save_answer(save(2, 2, select_answer({1}))), 3);
  // The first mutation is forgotten: resending it is a new save on a stale revision.
  expect_error(attempt.save_answer(save(1, 1, select_answer({1, 3}))), "question_attempt_conflict",
               "The attempt changed. Reload it before submitting another change.");
  // The latest save still answers with the revision it produced, even after assistance.
  EXPECT_EQ(*attempt.mark_assisted(), 4);
  EXPECT_EQ(*attempt.mark_assisted(), 4);
  EXPECT_EQ(*attempt.save_answer(save(2, 2, select_answer({1}))), 3);
  EXPECT_EQ(attempt.revision(), 4);
  expect_error(attempt.save_answer(save(3, 4, select_answer({1}, id(9, '5')))), "invalid_question",
               "The response belongs to a different question instance.");
  expect_error(attempt.save_answer(SaveAnswerRequest{"bad", 4, select_answer({1})}),
               "invalid_identifier", "The answer mutation identifier is invalid.");
}

TEST(QuestionAttempt, CheckIsFinalAndRepeatable) {
  QuestionAttempt attempt(capture(testing::single_choice()));
  ASSERT_TRUE(attempt.save_answer(save(1, 1, single_answer(1))).has_value());
  struct Refusal {
    CheckAnswerRequest request;
    std::int64_t time;
    const char* code;
    const char* message;
  };
  const Refusal early[] = {
      {check(1, 2, single_answer(2), 86400001), 0, "invalid_question", "The response time is outside the supported range."},
      {check(1, 2, single_answer(2), -1), 0, "invalid_question", "The response time is outside the supported range."},
      {check(1, 1, single_answer(2)), 0, "question_attempt_conflict", "The attempt changed. Reload it before submitting another change."},
      {check(1, 2, single_answer(2)), -1, "invalid_question", "The native check time is invalid."},
      {CheckAnswerRequest{"x", 2, single_answer(2), 0}, 0, "invalid_identifier", "The answer check identifier is invalid."},
  };
  for (const auto& r : early) expect_error(attempt.check_answer(r.request, r.time), r.code, r.message);
  EXPECT_EQ(attempt.revision(), 2);

  auto view = attempt.check_answer(check(1, 2, single_answer(2), 86400000), 0);
  ASSERT_TRUE(view.has_value()) << view.error().message;
  EXPECT_EQ(attempt.revision(), 3);
  const auto& progress = std::get<AttemptView::CheckedProgress>(view->progress);
  EXPECT_EQ(progress.evaluation.verdict, Verdict::kCorrect);
  EXPECT_EQ(progress.first_answer, single_answer(2));

  // Repeating the check returns the same view, even at a later time.
  auto again = attempt.check_answer(check(1, 2, single_answer(2), 86400000), 99);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *view);
  expect_error(attempt.check_answer(check(1, 2, single_answer(1), 86400000), 0), "question_operation_conflict",
               "This operation identity was already used for a different answer.");
  expect_error(attempt.check_answer(check(2, 3, single_answer(2)), 0), "question_already_checked",
               "The first answer is already checked and cannot be replaced.");
  expect_error(attempt.save_answer(save(5, 3, single_answer(2))), "question_already_checked",
               "The first answer is already checked and cannot be replaced.");
  expect_error(attempt.mark_assisted(), "question_already_checked",
               "The first answer is already checked and cannot be replaced.");
  expect_error(attempt.reveal_answer(reveal(1, 3), 0), "invalid_question", "This is not a self-assessed image question.");
}

TEST(QuestionAttempt, OcclusionAttemptsAreRevealedNotGraded) {
  QuestionAttempt attempt(capture(testing::image_occlusion(), id(1, '2')));
  expect_error(attempt.save_answer(save(1, 1, single_answer(1))), "question_requires_self_rating",
               "Reveal image-occlusion answers and rate recall; automatic grading is not supported.");
  expect_error(attempt.reveal_answer(reveal(1, 2), 5), "question_attempt_conflict",
               "The attempt changed. Reload it before submitting another change.");
  expect_error(attempt.reveal_answer(reveal(1, 1), -1), "invalid_question", "The native reveal time is invalid.");
  auto view = attempt.reveal_answer(reveal(1, 1), 5);
  ASSERT_TRUE(view.has_value()) << view.error().message;
  const auto& revealed = std::get<AttemptView::RevealedProgress>(view->progress);
  EXPECT_EQ(revealed.answer, RichValue(testing::doc("Answer 1")));
  EXPECT_EQ(revealed.explanation, OptionalRich(testing::doc("Explained.")));
  EXPECT_EQ(attempt.revision(), 2);
  EXPECT_EQ(*attempt.reveal_answer(reveal(1, 1), 77), *view);
  expect_error(attempt.reveal_answer(reveal(1, 1, 901), 5), "question_operation_conflict",
               "This operation identity was already used for a different answer.");
  expect_error(attempt.reveal_answer(reveal(2, 2), 5), "question_already_revealed",
               "The image answer has already been revealed. Reload its saved state.");
  expect_error(attempt.mark_assisted(), "question_already_checked",
               "The first answer is already checked and cannot be replaced.");
}

TEST(QuestionAttempt, RevisionLimit) {
  QuestionAttempt base(capture(testing::single_choice()));
  json::Value checkpoint = parse(*base.to_json());
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  checkpoint["revision"] = kMax;
  checkpoint["state"]["saved"] = json::encode(save(1, kMax - 1, single_answer(1)));
  auto attempt = QuestionAttempt::restore(*json::to_compact(checkpoint));
  ASSERT_TRUE(attempt.has_value()) << attempt.error().message;
  const char* limit = "The attempt revision limit was reached.";
  expect_error(attempt->save_answer(save(2, kMax, single_answer(2))), "invalid_question", limit);
  expect_error(attempt->check_answer(check(1, kMax, single_answer(2)), 0), "invalid_question", limit);
  expect_error(attempt->mark_assisted(), "invalid_question", limit);
  EXPECT_EQ(*attempt->save_answer(save(1, kMax - 1, single_answer(1))), kMax);
}

// ---------------------------------------------------------------------------------------------
// Checkpoints

TEST(AttemptCheckpoint, EveryReachableAttemptRoundTrips) {
  auto objective = [] { return QuestionAttempt(capture(testing::select_all())); };
  auto occlusion = [] { return QuestionAttempt(capture(testing::image_occlusion(), id(2, '2'))); };
  std::vector<std::pair<const char*, QuestionAttempt>> attempts;
  attempts.emplace_back("new", objective());
  {
    QuestionAttempt a = objective();
    (void)a.save_answer(save(1, 1, select_answer({3, 1})));
    attempts.emplace_back("saved_once", a);
    (void)a.save_answer(save(2, 2, select_answer({2})));
    attempts.emplace_back("saved_twice", a);
    (void)a.mark_assisted();
    attempts.emplace_back("assisted_after_save", a);
    (void)a.check_answer(check(1, 4, select_answer({1, 3})), 1700000000000);
    attempts.emplace_back("checked_after_save_and_help", a);
  }
  {
    QuestionAttempt a = objective();
    (void)a.mark_assisted();
    attempts.emplace_back("assisted_unanswered", a);
    (void)a.save_answer(save(1, 2, select_answer({1})));
    attempts.emplace_back("assisted_before_save", a);
  }
  {
    QuestionAttempt a = objective();
    (void)a.check_answer(check(1, 1, select_answer({2})), 0);
    attempts.emplace_back("checked", a);
  }
  {
    QuestionAttempt a = occlusion();
    attempts.emplace_back("occlusion_new", a);
    (void)a.reveal_answer(reveal(1, 1), 10);
    attempts.emplace_back("revealed", a);
    QuestionAttempt b = occlusion();
    (void)b.mark_assisted();
    (void)b.reveal_answer(reveal(1, 2), 10);
    attempts.emplace_back("revealed_with_help", b);
  }
  for (const auto& [name, attempt] : attempts) {
    auto text = attempt.to_json();
    ASSERT_TRUE(text.has_value()) << name;
    auto restored = QuestionAttempt::restore(*text);
    ASSERT_TRUE(restored.has_value()) << name << ": " << restored.error().message;
    EXPECT_EQ(*restored, attempt) << name;
    EXPECT_EQ(*restored->to_json(), *text) << name;
  }
  EXPECT_EQ(attempts.size(), 11u);
  EXPECT_EQ(attempts[4].second.revision(), 5);  // 1, two saves, help, check
}

struct CheckpointCase {
  const char* name;
  std::function<QuestionAttempt()> start;
  std::function<void(json::Value&)> edit;
  const char* code;  // empty: restores
  const char* message;
};

class CheckpointTable : public ::testing::TestWithParam<CheckpointCase> {};

TEST_P(CheckpointTable, RestoresOnlyConsistentCheckpoints) {
  const CheckpointCase& c = GetParam();
  json::Value checkpoint = parse(*c.start().to_json());
  c.edit(checkpoint);
  auto restored = QuestionAttempt::restore(*json::to_compact(checkpoint));
  if (std::string(c.code).empty()) {
    EXPECT_TRUE(restored.has_value()) << c.name << ": " << (restored ? "" : restored.error().message);
  } else {
    expect_error(restored, c.code, c.message);
  }
}

QuestionAttempt fresh() { return QuestionAttempt(capture(testing::select_all())); }
QuestionAttempt saved_at_3() {
  QuestionAttempt a = fresh();
  (void)a.save_answer(save(1, 1, select_answer({1})));
  (void)a.save_answer(save(2, 2, select_answer({1})));
  (void)a.save_answer(save(3, 3, select_answer({1, 3})));
  return a;  // saved request expected 3, revision 4
}
QuestionAttempt checked() {
  QuestionAttempt a = fresh();
  (void)a.check_answer(check(1, 1, select_answer({1, 3})), 5);
  return a;
}
QuestionAttempt revealed() {
  QuestionAttempt a(capture(testing::image_occlusion(), id(1, '2')));
  (void)a.reveal_answer(reveal(1, 1), 5);
  return a;
}

const char* kInvalid = "invalid_question";

INSTANTIATE_TEST_SUITE_P(
    Checkpoints, CheckpointTable,
    ::testing::Values(
        CheckpointCase{"version_2", fresh, [](json::Value& v) { v["attemptVersion"] = 2; }, "unsupported_question_attempt", "This question-attempt version is not supported."},
        CheckpointCase{"extra_key", fresh, [](json::Value& v) { v["x"] = 1; }, kInvalid, "The attempt has an unsupported or malformed structure."},
        CheckpointCase{"extra_state_key", fresh, [](json::Value& v) { v["state"]["record"] = nullptr; }, kInvalid, "The attempt has an unsupported or malformed structure."},
        CheckpointCase{"extra_request_key", saved_at_3, [](json::Value& v) { v["state"]["saved"]["x"] = 1; }, kInvalid, "The attempt has an unsupported or malformed structure."},
        CheckpointCase{"unknown_phase", fresh, [](json::Value& v) { v["state"]["phase"] = "graded"; }, kInvalid, "The attempt has an unsupported or malformed structure."},
        CheckpointCase{"missing_saved_is_null", fresh, [](json::Value& v) { v["state"].erase("saved"); }, "", ""},
        CheckpointCase{"revision_0", fresh, [](json::Value& v) { v["revision"] = 0; }, kInvalid, "The attempt revision is invalid."},
        CheckpointCase{"unanswered_at_2", fresh, [](json::Value& v) { v["revision"] = 2; }, kInvalid, "The unanswered attempt has an invalid revision."},
        CheckpointCase{"unanswered_at_2_assisted", fresh, [](json::Value& v) { v["revision"] = 2; v["assisted"] = true; }, "", ""},
        CheckpointCase{"unanswered_at_3_assisted", fresh, [](json::Value& v) { v["revision"] = 3; v["assisted"] = true; }, kInvalid, "The unanswered attempt has an invalid revision."},
        CheckpointCase{"saved_3_at_4", saved_at_3, [](json::Value&) {}, "", ""},
        CheckpointCase{"saved_3_at_5", saved_at_3, [](json::Value& v) { v["revision"] = 5; }, kInvalid, "The saved answer does not match its receipt."},
        CheckpointCase{"saved_3_at_5_assisted", saved_at_3, [](json::Value& v) { v["revision"] = 5; v["assisted"] = true; }, "", ""},
        CheckpointCase{"saved_out_of_order", saved_at_3, [](json::Value& v) { v["state"]["saved"]["answer"]["response"]["selectedOptionIds"] = json::Value::array({id(3), id(1)}); }, kInvalid, "The saved answer does not match its receipt."},
        CheckpointCase{"saved_bad_mutation", saved_at_3, [](json::Value& v) { v["state"]["saved"]["mutationId"] = "m"; }, "invalid_identifier", "The answer mutation identifier is invalid."},
        CheckpointCase{"saved_for_other_instance", saved_at_3, [](json::Value& v) { v["state"]["saved"]["answer"]["instanceId"] = id(9, '5'); }, kInvalid, "The response belongs to a different question instance."},
        CheckpointCase{"checked", checked, [](json::Value&) {}, "", ""},
        CheckpointCase{"checked_other_grade", checked, [](json::Value& v) { v["state"]["record"]["evaluation"]["matchedCount"] = 1; }, kInvalid, "The checked answer does not match its frozen evidence."},
        CheckpointCase{"checked_other_rationale", checked, [](json::Value& v) { v["state"]["record"]["evaluation"]["explanation"] = testing::doc("x"); }, kInvalid, "The checked answer does not match its frozen evidence."},
        CheckpointCase{"checked_negative_time", checked, [](json::Value& v) { v["state"]["record"]["checkedAtMs"] = -1; }, kInvalid, "The checked answer does not match its frozen evidence."},
        CheckpointCase{"checked_wrong_revision", checked, [](json::Value& v) { v["revision"] = 3; }, kInvalid, "The checked answer does not match its frozen evidence."},
        CheckpointCase{"checked_response_time", checked, [](json::Value& v) { v["state"]["record"]["request"]["responseTimeMs"] = 86400001; }, kInvalid, "The response time is outside the supported range."},
        CheckpointCase{"revealed_1_at_2", revealed, [](json::Value&) {}, "", ""},
        CheckpointCase{"revealed_with_help_needs_2_and_3", revealed, [](json::Value& v) { v["assisted"] = true; }, kInvalid, "The self-assessed reveal does not match its captured evidence."},
        CheckpointCase{"revealed_with_help_2_3", revealed, [](json::Value& v) { v["assisted"] = true; v["revision"] = 3; v["state"]["record"]["request"]["expectedRevision"] = 2; }, "", ""},
        CheckpointCase{"revealed_objective", checked, [](json::Value& v) { v["state"] = parse(R"({"phase":"revealed","record":{"request":{"revealId":")" + id(1, '8') + R"(","expectedRevision":1,"responseTimeMs":1},"revealedAtMs":1}})"); }, kInvalid, "This is not a self-assessed image question."},
        CheckpointCase{"instance_changed_order", fresh, [](json::Value& v) { json::Value i = parse(v["instance"].get<std::string>()); i["displayOrder"]["itemIds"].erase(0); v["instance"] = *json::to_compact(i); }, kInvalid, "A displayed order must contain every item exactly once."}));

TEST(AttemptCheckpoint, SizeIsCheckedBeforeParsing) {
  std::string text = *fresh().to_json();
  text.append(4000000 - text.size(), ' ');
  EXPECT_TRUE(QuestionAttempt::restore(text).has_value());
  text.push_back(' ');
  expect_error(QuestionAttempt::restore(text), "invalid_question", "The attempt exceeds its byte budget.");
}

// ---------------------------------------------------------------------------------------------
// Views

TEST(AttemptView, ShowsOnlyThePhasesInformation) {
  json::Value definition = testing::single_choice();
  definition["question"]["prompt"] = testing::image_doc(id(5));
  definition["question"]["options"][0]["content"] = testing::image_doc(id(5));
  definition["question"]["options"][2]["rationale"] = testing::image_doc("A" + id(6).substr(1));
  QuestionAttempt attempt(capture(definition));
  auto fresh_view = attempt.view();
  ASSERT_TRUE(fresh_view.has_value());
  EXPECT_EQ(*json::to_compact(json::encode(*fresh_view)["progress"]), R"({"phase":"answering","savedAnswer":null})");
  EXPECT_EQ(*fresh_view->asset_ids(), std::vector<std::string>{id(5)});
  const std::string shown = *json::to_compact(json::encode(*fresh_view));
  EXPECT_EQ(shown.find("correctOptionId"), std::string::npos);
  EXPECT_EQ(shown.find("rationale"), std::string::npos);

  (void)attempt.save_answer(save(1, 1, single_answer(1)));
  (void)attempt.check_answer(check(1, 2, single_answer(3)), 10);
  auto checked_view = attempt.view();
  ASSERT_TRUE(checked_view.has_value());
  // A rationale image appears once checked; upper-case identifiers sort first.
  EXPECT_EQ(*checked_view->asset_ids(), (std::vector<std::string>{"A" + id(6).substr(1), id(5)}));
  EXPECT_EQ(json::encode(*checked_view)["progress"]["checkId"], id(1, '7'));
  EXPECT_EQ(*attempt.view(), *checked_view);
}

TEST(AttemptView, TutorTextOfPublicQuestions) {
  const QuestionInstance single = capture(testing::single_choice(), "main", "seed-1");  // order 2, 3, 1
  EXPECT_EQ(*knowledge_prompt_text(*single.question_for_attempt()),
            "Which is prime?\nOption 1: five\nOption 2: six\nOption 3: four");
  PublicQuestion no_prompt = PublicChoiceQuestion{QuestionKind::kSingleChoice, RichValue(json::Value::object()),
                                                  {RichItem{id(1), testing::doc("A")}}};
  EXPECT_EQ(*knowledge_prompt_text(no_prompt), "Option 1: A");
  const QuestionInstance grouping = capture(testing::grouping(), "main", "seed-1");
  const std::string text = *knowledge_prompt_text(*grouping.question_for_attempt());
  EXPECT_TRUE(text.starts_with("Sort the food.\nItem 1: ")) << text;
  EXPECT_NE(text.find("\nCategory: Fruit"), std::string::npos);
  const QuestionInstance occlusion = capture(testing::image_occlusion(), id(1, '2'));
  EXPECT_EQ(*knowledge_prompt_text(*occlusion.question_for_attempt()),
            "What is under mask 1?\nThe masked image is not available to this text context.");
}

}  // namespace
}  // namespace varnel::study::cards::questions
