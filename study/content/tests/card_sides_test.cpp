#include <gtest/gtest.h>

#include "study/content/rich_content.hpp"
#include "study/content/tests/content_test_support.hpp"

namespace varnel::study::cards {
namespace {

using testing::expect_error;
using testing::parse;

const std::string kItemA = testing::id(1, 'c');
const std::string kItemB = testing::id(2, 'c');

std::string checklist(const std::vector<std::pair<std::string, bool>>& items, bool answer_key = true) {
  std::string s = std::string(R"({"type":"taskList","attrs":{"mode":")") + (answer_key ? "answer_key" : "ordinary") +
                  R"("},"content":[)";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += ",";
    s += R"({"type":"taskItem","attrs":{"checked":)" + std::string(items[i].second ? "true" : "false") +
         R"(,"itemId":")" + items[i].first + R"("},"content":[{"type":"paragraph","content":[{"type":"text","text":"opt"}]}]})";
  }
  return s + "]}";
}

std::string doc_of(const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; }

TEST(CardSides, KeepsCompactJsonPlainTextAndAssets) {
  const std::string asset = testing::id(9);
  const json::Value question = parse(
      R"({"type":"doc","attrs":{"schemaVersion":3},"content":[{"type":"paragraph","content":[{"type":"text","text":"What is "},{"type":"inlineMath","attrs":{"latex":"x^2"}},{"type":"text","text":"?  "}]},{"type":"audio","attrs":{"assetId":")" +
      asset + R"(","src":"study-asset://)" + asset + R"("}}]})");
  const json::Value answer = parse(doc_of(
      R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableCell","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"tableCell","content":[{"type":"paragraph"}]},{"type":"tableCell","content":[{"type":"paragraph"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"line"},{"type":"hardBreak"},{"type":"text","text":"next"}]})"));
  auto content = rich_content::validate_content(question, answer, "", "");
  ASSERT_TRUE(content.has_value()) << content.error().message;
  EXPECT_EQ(content->question_json, *json::to_compact(question));
  EXPECT_EQ(content->question_text, "What is \\(x^2\\)?\n[Audio]");
  // The trailing tabs of the empty cells are trailing white space of the row's line.
  EXPECT_EQ(content->answer_text, "a\nline\nnext");
  EXPECT_EQ(content->question_asset_ids, std::vector<std::string>{asset});
  EXPECT_TRUE(content->answer_asset_ids.empty());
}

TEST(CardSides, TaskItemsRenderTheirTicks) {
  const json::Value side = parse(doc_of(checklist({{kItemA, true}, {kItemB, false}}, false)));
  auto copy = rich_content::validation_projection(side);
  ASSERT_TRUE(copy.has_value());
  auto text = rich_content::extract_plain_text(*copy, "answer");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "[x] opt\n[ ] opt");
}

struct SideCase {
  const char* name;
  std::string question;
  std::string answer;
  std::string question_text;
  const char* code;
  const char* message;
};

class SideTable : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideTable, ValidatesBothSides) {
  const SideCase& c = GetParam();
  auto result = rich_content::validate_content(parse(c.question), parse(c.answer), c.question_text, "");
  if (std::string(c.code).empty()) {
    EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error().message);
  } else {
    expect_error(result, c.code, c.message);
  }
}

const std::string kText = doc_of(R"({"type":"paragraph","content":[{"type":"text","text":"text"}]})");
const std::string kImageOnly = testing::image_doc(testing::id(5)).dump();

INSTANTIATE_TEST_SUITE_P(
    Sides, SideTable,
    ::testing::Values(
        SideCase{"image_question_text_answer", kImageOnly, kText, "", "", ""},
        SideCase{"hard_break_only", doc_of(R"({"type":"paragraph","content":[{"type":"hardBreak"}]})"), kText, "", "empty_card_front", "Add text or an image to the question side."},
        SideCase{"white_space_only", doc_of(R"({"type":"paragraph","content":[{"type":"text","text":" \t "}]})"), kText, "", "empty_card_front", "Add text or an image to the question side."},
        SideCase{"empty_paragraph_answer", kText, doc_of(R"({"type":"paragraph"})"), "", "empty_card_back", "Add text or an image to the answer side."},
        SideCase{"caller_text_too_long", kText, kText, std::string(200001, 'q'), "card_text_too_large", "The question text cannot exceed 200000 characters."},
        SideCase{"checklists_match", doc_of(checklist({{kItemA, false}, {kItemB, false}})), doc_of(checklist({{kItemA, true}, {kItemB, true}})), "", "", ""},
        SideCase{"ticked_on_question", doc_of(checklist({{kItemA, true}, {kItemB, false}})), doc_of(checklist({{kItemA, true}, {kItemB, false}})), "", "invalid_answer_checklist", "Question answer-checklist boxes must be empty. Copy the checklist to the answer again."},
        SideCase{"answer_side_only", kText, doc_of(checklist({{kItemA, true}})), "", "invalid_answer_checklist", "Copy each question answer-checklist to the answer before saving."},
        SideCase{"reordered_items", doc_of(checklist({{kItemA, false}, {kItemB, false}})), doc_of(checklist({{kItemB, true}, {kItemA, false}})), "", "invalid_answer_checklist", "The question and answer checklists must contain the same stable items."},
        SideCase{"none_ticked", doc_of(checklist({{kItemA, false}})), doc_of(checklist({{kItemA, false}})), "", "invalid_answer_checklist", "Mark at least one correct answer in each answer checklist."},
        SideCase{"shared_id_between_checklists", doc_of(checklist({{kItemA, false}}) + "," + checklist({{kItemA, false}})), kText, "", "invalid_answer_checklist", "Answer-checklist item identities must be unique."},
        SideCase{"ordinary_list_may_share_ids", doc_of(checklist({{kItemA, false}}) + "," + checklist({{kItemA, false}}, false)), doc_of(checklist({{kItemA, true}})), "", "", ""},
        SideCase{"answer_item_without_id", doc_of(R"({"type":"taskList","attrs":{"mode":"answer_key"},"content":[{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph"}]}]})"), kText, "", "invalid_answer_checklist", "Every answer-checklist item needs a stable identity."}));

TEST(CardSides, BudgetOfTheAnswerComesBeforeStructureOfTheQuestion) {
  // A question with a structural fault and an answer over the value budget: the budget wins.
  json::Value answer = json::Value::array();
  for (int i = 0; i < 100000; ++i) answer.push_back(0);
  auto result = rich_content::validate_content(parse(doc_of(R"({"type":"bogus"})")), answer, "", "");
  expect_error(result, "invalid_card_document", "The rich document contains too many values.");
}

}  // namespace
}  // namespace varnel::study::cards
