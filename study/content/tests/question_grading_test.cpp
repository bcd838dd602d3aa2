#include <gtest/gtest.h>

#include "study/content/questions/validated_question.hpp"
#include "study/content/tests/question_builders.hpp"

namespace varnel::study::cards::questions {
namespace {

using testing::expect_error;
using testing::id;
using testing::parse;

QuestionResponse response(const std::string& text) {
  auto decoded = json::decode<QuestionResponse>(parse(text));
  if (!decoded) throw std::runtime_error("fixture response refused: " + decoded.error());
  return *decoded;
}

std::string ids(std::initializer_list<std::string> list) {
  std::string s = "[";
  for (const auto& v : list) s += (s.size() > 1 ? ",\"" : "\"") + v + "\"";
  return s + "]";
}

std::string assign(std::initializer_list<std::pair<std::string, std::string>> list) {
  std::string s = "[";
  for (const auto& [item, target] : list) {
    if (s.size() > 1) s += ",";
    s += R"({"itemId":")" + item + R"(","targetId":")" + target + R"("})";
  }
  return s + "]";
}

struct GradeCase {
  const char* name;
  json::Value (*question)();
  std::string response;
  Verdict verdict;
  std::uint64_t matched;
  std::uint64_t required;
};

class GradeTable : public ::testing::TestWithParam<GradeCase> {};

TEST_P(GradeTable, GivesVerdictAndCounts) {
  const GradeCase& c = GetParam();
  const ValidatedQuestion q = testing::validated(c.question());
  auto evaluation = q.evaluate(response(c.response));
  ASSERT_TRUE(evaluation.has_value()) << c.name << ": " << evaluation.error().message;
  EXPECT_EQ(evaluation->verdict, c.verdict) << c.name;
  EXPECT_EQ(evaluation->matched_count, c.matched) << c.name;
  EXPECT_EQ(evaluation->required_count, c.required) << c.name;
  EXPECT_EQ(evaluation->grading_policy_version, 1u);
}

json::Value single() { return testing::single_choice(); }
json::Value select_some() { return testing::select_all({1, 3}); }
json::Value select_none() { return testing::select_all({}); }
json::Value tf_false() { return testing::true_false(false); }
json::Value matching() { return testing::matching(); }
json::Value grouping() { return testing::grouping(); }
json::Value ordering() { return testing::ordering(); }

const std::string kSingle = R"({"kind":"single_choice","selectedOptionId":)";
const std::string kSelect = R"({"kind":"select_all","selectedOptionIds":)";
const std::string kMatching = R"({"kind":"matching","assignments":)";
const std::string kGrouping = R"({"kind":"grouping","assignments":)";
const std::string kOrdering = R"({"kind":"ordering","orderedItemIds":)";

INSTANTIATE_TEST_SUITE_P(
    Verdicts, GradeTable,
    ::testing::Values(
        GradeCase{"single_correct", single, kSingle + "\"" + id(2) + "\"}", Verdict::kCorrect, 1, 1},
        GradeCase{"single_incorrect", single, kSingle + "\"" + id(1) + "\"}", Verdict::kIncorrect, 0, 1},
        GradeCase{"single_none", single, kSingle + "null}", Verdict::kIncomplete, 0, 1},
        GradeCase{"single_absent", single, R"({"kind":"single_choice"})", Verdict::kIncomplete, 0, 1},
        GradeCase{"select_exact", select_some, kSelect + ids({id(3), id(1)}) + "}", Verdict::kCorrect, 2, 2},
        GradeCase{"select_partial", select_some, kSelect + ids({id(1)}) + "}", Verdict::kIncorrect, 1, 2},
        GradeCase{"select_extra_wrong", select_some, kSelect + ids({id(1), id(2), id(3)}) + "}", Verdict::kIncorrect, 2, 2},
        GradeCase{"select_empty_on_some", select_some, kSelect + "[]}", Verdict::kIncorrect, 0, 2},
        GradeCase{"select_none_correct_empty", select_none, kSelect + "[]}", Verdict::kCorrect, 0, 0},
        GradeCase{"select_none_correct_any", select_none, kSelect + ids({id(2)}) + "}", Verdict::kIncorrect, 0, 0},
        GradeCase{"true_false_right", tf_false, R"({"kind":"true_false","selected":false})", Verdict::kCorrect, 1, 1},
        GradeCase{"true_false_wrong", tf_false, R"({"kind":"true_false","selected":true})", Verdict::kIncorrect, 0, 1},
        GradeCase{"true_false_none", tf_false, R"({"kind":"true_false","selected":null})", Verdict::kIncomplete, 0, 1},
        GradeCase{"matching_right", matching, kMatching + assign({{id(1, 'b'), id(1, 'c')}, {id(2, 'b'), id(2, 'c')}, {id(3, 'b'), id(3, 'c')}}) + "}", Verdict::kCorrect, 3, 3},
        GradeCase{"matching_swapped", matching, kMatching + assign({{id(1, 'b'), id(2, 'c')}, {id(2, 'b'), id(1, 'c')}, {id(3, 'b'), id(3, 'c')}}) + "}", Verdict::kIncorrect, 1, 3},
        GradeCase{"matching_one_missing", matching, kMatching + assign({{id(1, 'b'), id(1, 'c')}, {id(2, 'b'), id(2, 'c')}}) + "}", Verdict::kIncomplete, 2, 3},
        GradeCase{"grouping_right", grouping, kGrouping + assign({{id(1, 'e'), id(1, 'd')}, {id(2, 'e'), id(2, 'd')}, {id(3, 'e'), id(1, 'd')}}) + "}", Verdict::kCorrect, 3, 3},
        GradeCase{"grouping_wrong", grouping, kGrouping + assign({{id(1, 'e'), id(2, 'd')}, {id(2, 'e'), id(2, 'd')}, {id(3, 'e'), id(1, 'd')}}) + "}", Verdict::kIncorrect, 2, 3},
        GradeCase{"grouping_partial", grouping, kGrouping + assign({{id(1, 'e'), id(1, 'd')}}) + "}", Verdict::kIncomplete, 1, 3},
        GradeCase{"ordering_authored", ordering, kOrdering + ids({id(1, 'f'), id(2, 'f'), id(3, 'f')}) + "}", Verdict::kCorrect, 3, 3},
        GradeCase{"ordering_rotated", ordering, kOrdering + ids({id(2, 'f'), id(3, 'f'), id(1, 'f')}) + "}", Verdict::kIncorrect, 0, 3},
        GradeCase{"ordering_some", ordering, kOrdering + ids({id(1, 'f'), id(2, 'f')}) + "}", Verdict::kIncomplete, 2, 3}));

TEST(Grading, ComponentsFollowTheAuthoredOrder) {
  const ValidatedQuestion single_q = testing::validated(testing::single_choice());
  auto none = single_q.evaluate(response(kSingle + "null}"));
  ASSERT_TRUE(none.has_value());
  ASSERT_EQ(none->components.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& choice = std::get<ChoiceFeedback>(none->components[i]);
    EXPECT_EQ(choice.item_id, id(static_cast<int>(i) + 1));
    EXPECT_FALSE(choice.selected);
    EXPECT_EQ(choice.expected, i == 1);
    EXPECT_EQ(choice.rationale.has_value(), i == 1);
  }
  EXPECT_EQ(none->explanation, OptionalRich(testing::doc("Primes have exactly two divisors.")));
  // The JSON form writes every key, absent optional values as null.
  EXPECT_EQ(*json::to_compact(json::encode(none->components[0])),
            R"({"kind":"choice","itemId":")" + id(1) + R"(","selected":false,"expected":false,"rationale":null})");

  const ValidatedQuestion tf = testing::validated(testing::true_false(false));
  auto unanswered = tf.evaluate(response(R"({"kind":"true_false"})"));
  ASSERT_TRUE(unanswered.has_value());
  const auto& boolean = std::get<BooleanFeedback>(unanswered->components.at(0));
  EXPECT_FALSE(boolean.selected.has_value());
  EXPECT_FALSE(boolean.expected);
  EXPECT_TRUE(boolean.corrected_statement.has_value());
  EXPECT_FALSE(unanswered->explanation.has_value());

  const ValidatedQuestion order = testing::validated(testing::ordering());
  auto moved = order.evaluate(response(kOrdering + ids({id(2, 'f'), id(3, 'f'), id(1, 'f')}) + "}"));
  ASSERT_TRUE(moved.has_value());
  const auto& first = std::get<PositionFeedback>(moved->components.at(0));
  EXPECT_EQ(first.expected_position, 0u);
  EXPECT_EQ(first.selected_position, std::optional<std::uint64_t>(2));
  auto partial = order.evaluate(response(kOrdering + ids({id(1, 'f')}) + "}"));
  EXPECT_FALSE(std::get<PositionFeedback>(partial->components.at(2)).selected_position.has_value());

  const ValidatedQuestion match = testing::validated(testing::matching());
  auto missing = match.evaluate(response(kMatching + assign({{id(1, 'b'), id(1, 'c')}}) + "}"));
  const auto& unmatched = std::get<PlacementFeedback>(missing->components.at(1));
  EXPECT_EQ(unmatched.item_id, id(2, 'b'));
  EXPECT_FALSE(unmatched.selected_target_id.has_value());
  EXPECT_EQ(unmatched.expected_target_id, id(2, 'c'));
}

struct RefusalCase {
  const char* name;
  json::Value (*question)();
  std::string response;
  const char* code;
  const char* message;
};

class RefusalTable : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTable, RefusesWithExactCodeAndMessage) {
  const RefusalCase& c = GetParam();
  const ValidatedQuestion q = testing::validated(c.question());
  expect_error(q.evaluate(response(c.response)), c.code, c.message);
}

json::Value occlusion() { return testing::image_occlusion(); }
const char* kInvalid = "invalid_question";

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTable,
    ::testing::Values(
        RefusalCase{"occlusion_any_response", occlusion, kSingle + "null}", "question_requires_self_rating", "Reveal image-occlusion answers and rate recall; automatic grading is not supported."},
        RefusalCase{"other_kind", single, R"({"kind":"true_false","selected":true})", kInvalid, "The response kind does not match the captured question."},
        RefusalCase{"unknown_single_option", single, kSingle + "\"" + id(9) + "\"}", kInvalid, "A question reference does not identify an available item."},
        RefusalCase{"select_repeated", select_some, kSelect + ids({id(1), id(1)}) + "}", kInvalid, "Question references must be unique and identify available items."},
        RefusalCase{"select_unknown", select_some, kSelect + ids({id(9)}) + "}", kInvalid, "Question references must be unique and identify available items."},
        RefusalCase{"select_too_many", select_some, kSelect + ids({id(1), id(2), id(3), id(1)}) + "}", kInvalid, "The question has an unsupported number of items."},
        RefusalCase{"matching_target_twice", matching, kMatching + assign({{id(1, 'b'), id(1, 'c')}, {id(2, 'b'), id(1, 'c')}}) + "}", kInvalid, "A response contains an invalid or duplicate assignment."},
        RefusalCase{"matching_item_twice", matching, kMatching + assign({{id(1, 'b'), id(1, 'c')}, {id(1, 'b'), id(2, 'c')}}) + "}", kInvalid, "A response contains an invalid or duplicate assignment."},
        RefusalCase{"matching_unknown_target", matching, kMatching + assign({{id(1, 'b'), id(9, 'c')}}) + "}", kInvalid, "A response contains an invalid or duplicate assignment."},
        RefusalCase{"matching_too_many", matching, kMatching + assign({{id(1, 'b'), id(1, 'c')}, {id(2, 'b'), id(2, 'c')}, {id(3, 'b'), id(3, 'c')}, {id(1, 'b'), id(1, 'c')}}) + "}", kInvalid, "A response has more assignments than items."},
        RefusalCase{"ordering_repeated", ordering, kOrdering + ids({id(1, 'f'), id(1, 'f')}) + "}", kInvalid, "Question references must be unique and identify available items."},
        RefusalCase{"ordering_too_many", ordering, kOrdering + ids({id(1, 'f'), id(2, 'f'), id(3, 'f'), id(4, 'f')}) + "}", kInvalid, "The question has an unsupported number of items."}));

TEST(Grading, ResponseBudgetComesFirst) {
  const ValidatedQuestion q = testing::validated(testing::single_choice());
  // {"kind":"select_all","selectedOptionIds":["xxx..."]}: 46 bytes around the identifier text.
  const std::size_t overhead = json::to_compact(json::encode(QuestionResponse(SelectAllResponse{{""}})))->size();
  auto sized = [&](std::size_t total) {
    return QuestionResponse(SelectAllResponse{{std::string(total - overhead, 'x')}});
  };
  ASSERT_EQ(json::to_compact(json::encode(sized(16385)))->size(), 16385u);
  // Of another kind, but the size decides before the kind is looked at.
  expect_error(q.evaluate(sized(16385)), "invalid_question", "The question data exceeds its byte budget.");
  expect_error(q.evaluate(sized(16384)), "invalid_question", "The response kind does not match the captured question.");
}

TEST(Grading, SameQuestionAndResponseGiveEqualEvaluations) {
  const ValidatedQuestion q = testing::validated(testing::grouping());
  const QuestionResponse r = response(kGrouping + assign({{id(1, 'e'), id(1, 'd')}}) + "}");
  EXPECT_EQ(*q.evaluate(r), *q.evaluate(r));
  // Member order inside a rich value does not make evaluations differ.
  Evaluation a = *q.evaluate(r);
  Evaluation b = a;
  std::get<PlacementFeedback>(b.components[0]).rationale =
      RichValue(parse(R"({"content":[{"type":"paragraph","content":[{"text":"Apples grow on trees.","type":"text"}]}],"type":"doc"})"));
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace varnel::study::cards::questions
