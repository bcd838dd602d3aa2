#include <gtest/gtest.h>

#include <functional>

#include "study/content/questions/validated_question.hpp"
#include "study/content/tests/question_builders.hpp"

namespace varnel::study::cards::questions {
namespace {

using testing::expect_error;
using testing::id;
using testing::parse;

Result<ValidatedQuestion> parse_value(const json::Value& v) { return ValidatedQuestion::parse(*json::to_compact(v)); }

TEST(QuestionDefinition, EveryKindValidatesAndCollectsItsAssets) {
  for (const json::Value& v : {testing::single_choice(), testing::select_all(), testing::true_false(),
                               testing::matching(), testing::grouping(), testing::ordering(),
                               testing::image_occlusion()}) {
    auto q = parse_value(v);
    ASSERT_TRUE(q.has_value()) << v["question"]["kind"] << ": " << q.error().message;
  }
  auto occlusion = parse_value(testing::image_occlusion());
  EXPECT_EQ(occlusion->asset_ids(), std::vector<std::string>{id(99, '9')});

  json::Value with_images = testing::single_choice();
  with_images["question"]["options"][0]["content"] = testing::image_doc(id(7, 'F'));
  with_images["question"]["options"][2]["rationale"] = testing::image_doc(id(3));
  auto q = parse_value(with_images);
  ASSERT_TRUE(q.has_value()) << q.error().message;
  EXPECT_EQ(q->asset_ids(), (std::vector<std::string>{id(7, 'F'), id(3)}));  // byte order: F before a
}

struct RuleCase {
  const char* name;
  std::function<json::Value()> make;
  const char* code;
  const char* message;
};

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTable, RefusesWithExactCodeAndMessage) {
  const RuleCase& c = GetParam();
  auto result = parse_value(c.make());
  if (std::string(c.code).empty()) {
    EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error().message);
  } else {
    expect_error(result, c.code, c.message);
  }
}

template <class F>
std::function<json::Value()> edit(json::Value (*base)(), F change) {
  return [base, change] {
    json::Value v = base();
    change(v["question"]);
    return v;
  };
}
json::Value base_single() { return testing::single_choice(); }
json::Value base_matching() { return testing::matching(); }
json::Value base_grouping() { return testing::grouping(); }
json::Value base_ordering() { return testing::ordering(); }
json::Value base_occlusion() { return testing::image_occlusion(); }

const char* kInvalid = "invalid_question";
const char* kMalformed = "The question has an unsupported or malformed structure.";
const char* kCount = "The question has an unsupported number of items.";
const char* kUnique = "Question item identities must be unique.";
const char* kRefs = "Question references must be unique and identify available items.";
const char* kUnknownRef = "A question reference does not identify an available item.";
const char* kSameSide = "Items on the same side must not have identical content.";
const char* kRect = "An image mask must be a finite, positive rectangle inside the image.";

json::Value reordered_doc(const std::string& text) {
  // The same document with the members of its root written in another order.
  return parse(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":")" + text +
               R"("}]}],"type":"doc"})");
}

json::Value deep(int depth) {
  json::Value v = testing::doc("deep");
  json::Value* at = &v;
  // Wrap the paragraph in blockquotes: each adds two JSON levels ("content" list, then node).
  for (int i = 0; i < depth; ++i) {
    json::Value quote = json::Value::object();
    quote["type"] = "blockquote";
    quote["content"] = json::Value::array({(*at)["content"][0]});
    (*at)["content"][0] = std::move(quote);
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTable,
    ::testing::Values(
        RuleCase{"version_2", [] { auto v = testing::single_choice(); v["schemaVersion"] = 2; return v; }, "unsupported_question_version", "This question version is not supported."},
        RuleCase{"version_missing", [] { auto v = testing::single_choice(); v.erase("schemaVersion"); return v; }, kInvalid, kMalformed},
        RuleCase{"version_negative", [] { auto v = testing::single_choice(); v["schemaVersion"] = -1; return v; }, kInvalid, kMalformed},
        RuleCase{"version_beyond_u32", [] { auto v = testing::single_choice(); v["schemaVersion"] = 4294967296LL; return v; }, kInvalid, kMalformed},
        RuleCase{"extra_top_key", [] { auto v = testing::single_choice(); v["x"] = 1; return v; }, kInvalid, kMalformed},
        RuleCase{"extra_body_key", edit(base_single, [](json::Value& q) { q["statement"] = testing::doc("s"); }), kInvalid, kMalformed},
        RuleCase{"extra_option_key", edit(base_single, [](json::Value& q) { q["options"][0]["x"] = 1; }), kInvalid, kMalformed},
        RuleCase{"extra_mask_key", edit(base_occlusion, [](json::Value& q) { q["masks"][0]["x"] = 1; }), kInvalid, kMalformed},
        RuleCase{"unknown_kind", edit(base_single, [](json::Value& q) { q["kind"] = "essay"; }), kInvalid, kMalformed},
        RuleCase{"unknown_mode", edit(base_occlusion, [](json::Value& q) { q["questions"][0]["mode"] = "hide"; }), kInvalid, kMalformed},
        RuleCase{"explanation_null", edit(base_single, [](json::Value& q) { q["explanation"] = nullptr; }), "", ""},
        RuleCase{"select_all_empty", [] { return testing::select_all({}); }, "", ""},
        RuleCase{"one_option", edit(base_single, [](json::Value& q) { q["options"].erase(1); q["options"].erase(1); }), kInvalid, kCount},
        RuleCase{"33_options", edit(base_single, [](json::Value& q) { for (int i = 4; i <= 33; ++i) q["options"].push_back(testing::item(id(i), "o" + std::to_string(i))); }), kInvalid, kCount},
        RuleCase{"repeated_option_id", edit(base_single, [](json::Value& q) { q["options"][2]["id"] = id(1); }), kInvalid, kUnique},
        RuleCase{"category_id_equals_item_id", edit(base_grouping, [](json::Value& q) { q["items"][2]["item"]["id"] = id(3, 'd'); }), kInvalid, kUnique},
        RuleCase{"bad_option_id", edit(base_single, [](json::Value& q) { q["options"][0]["id"] = "xyz"; }), "invalid_identifier", "The question item identifier is invalid."},
        RuleCase{"upper_case_id", edit(base_single, [](json::Value& q) { q["options"][0]["id"] = id(1, 'A'); }), "", ""},
        RuleCase{"bad_image_id", edit(base_occlusion, [](json::Value& q) { q["imageAssetId"] = "img"; }), "invalid_identifier", "The question image identifier is invalid."},
        RuleCase{"member_order_only", edit(base_single, [](json::Value& q) { q["options"][0]["content"] = testing::doc("same"); q["options"][1]["content"] = reordered_doc("same"); }), kInvalid, kSameSide},
        RuleCase{"same_text_other_structure", edit(base_single, [](json::Value& q) { q["options"][0]["content"] = testing::doc("same"); q["options"][1]["content"] = parse(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"sa"},{"type":"text","text":"me"}]}]})"); }), "", ""},
        RuleCase{"white_space_prompt", edit(base_single, [](json::Value& q) { q["prompt"] = testing::doc("  \t "); }), kInvalid, "A required question field is empty."},
        RuleCase{"image_only_prompt", edit(base_single, [](json::Value& q) { q["prompt"] = testing::image_doc(id(5)); }), "", ""},
        RuleCase{"formula_only_prompt", edit(base_single, [](json::Value& q) { q["prompt"] = parse(R"({"type":"doc","attrs":{"schemaVersion":3},"content":[{"type":"blockMath","attrs":{"latex":"x"}}]})"); }), "", ""},
        RuleCase{"null_prompt", edit(base_single, [](json::Value& q) { q["prompt"] = nullptr; }), "invalid_card_document", "The card editor content is invalid."},
        RuleCase{"bad_rich_document", edit(base_single, [](json::Value& q) { q["prompt"] = parse(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"x","marks":[{"type":"blink"}]}]}]})"); }), "unsupported_card_content", "The card contains unsupported text formatting: blink."},
        RuleCase{"field_65_deep", edit(base_single, [](json::Value& q) { q["prompt"] = json::Value::array(); json::Value* at = &q["prompt"]; for (int i = 0; i < 65; ++i) { at->push_back(json::Value::array()); at = &(*at)[0]; } }), kInvalid, "A question field is nested too deeply."},
        RuleCase{"field_at_depth_64_ok", edit(base_single, [](json::Value& q) { q["prompt"] = deep(29); }), "", ""},
        RuleCase{"field_at_depth_66", edit(base_single, [](json::Value& q) { q["prompt"] = deep(30); }), kInvalid, "A question field is nested too deeply."},
        RuleCase{"field_too_many_values", edit(base_single, [](json::Value& q) { json::Value many = json::Value::array(); for (int i = 0; i < 100000; ++i) many.push_back(0); q["prompt"] = many; }), kInvalid, "A question field contains too many values."},
        RuleCase{"unknown_correct_option", edit(base_single, [](json::Value& q) { q["correctOptionId"] = id(9); }), kInvalid, kUnknownRef},
        RuleCase{"select_all_too_many", [] { auto v = testing::select_all({1, 2, 3}); v["question"]["correctOptionIds"].push_back(id(1)); return v; }, kInvalid, kCount},
        RuleCase{"select_all_repeated", [] { return testing::select_all({1, 1}); }, kInvalid, kRefs},
        RuleCase{"select_all_unknown", [] { return testing::select_all({4}); }, kInvalid, kRefs},
        RuleCase{"matching_same_left", edit(base_matching, [](json::Value& q) { q["pairs"][1]["left"]["content"] = testing::doc("cat"); }), kInvalid, "Matching requires unique content on each side. Use a grouping question when multiple items share the same answer."},
        RuleCase{"matching_one_pair", edit(base_matching, [](json::Value& q) { q["pairs"].erase(1); q["pairs"].erase(1); }), kInvalid, kCount},
        RuleCase{"grouping_unknown_category", edit(base_grouping, [](json::Value& q) { q["items"][0]["categoryId"] = id(9, 'd'); }), kInvalid, kUnknownRef},
        RuleCase{"grouping_same_category_content", edit(base_grouping, [](json::Value& q) { q["categories"][2]["content"] = testing::doc("Fruit"); }), kInvalid, kSameSide},
        RuleCase{"ordering_same_items", edit(base_ordering, [](json::Value& q) { q["items"][2]["content"] = testing::doc("size 1"); }), kInvalid, kSameSide},
        RuleCase{"mask_touching_edge", edit(base_occlusion, [](json::Value& q) { q["masks"][0]["rect"] = testing::rect(0.5, 0.5, 0.5, 0.5); }), "", ""},
        RuleCase{"mask_past_edge", edit(base_occlusion, [](json::Value& q) { q["masks"][0]["rect"] = testing::rect(0.5, 0.0, 0.5000001, 0.5); }), kInvalid, kRect},
        RuleCase{"mask_zero_width", edit(base_occlusion, [](json::Value& q) { q["masks"][0]["rect"] = testing::rect(0.1, 0.1, 0.0, 0.5); }), kInvalid, kRect},
        RuleCase{"mask_negative_x", edit(base_occlusion, [](json::Value& q) { q["masks"][0]["rect"] = testing::rect(-0.1, 0.1, 0.2, 0.5); }), kInvalid, kRect},
        RuleCase{"mask_integer_coordinates", edit(base_occlusion, [](json::Value& q) { q["masks"][0]["rect"] = parse(R"({"x":0,"y":0,"width":1,"height":1})"); }), "", ""},
        RuleCase{"mask_listed_twice", edit(base_occlusion, [](json::Value& q) { q["questions"][1]["maskIds"] = json::Value::array({id(2, '1'), id(2, '1')}); }), kInvalid, kRefs},
        RuleCase{"more_mask_ids_than_masks", edit(base_occlusion, [](json::Value& q) { q["questions"][1]["maskIds"] = json::Value::array({id(1, '1'), id(2, '1'), id(3, '1'), id(4, '1')}); }), kInvalid, kCount},
        RuleCase{"no_mask_ids", edit(base_occlusion, [](json::Value& q) { q["questions"][1]["maskIds"] = json::Value::array(); }), kInvalid, kCount},
        RuleCase{"unknown_mask_id", edit(base_occlusion, [](json::Value& q) { q["questions"][1]["maskIds"] = json::Value::array({id(7, '1')}); }), kInvalid, kRefs}));

TEST(QuestionDefinition, TextBudgetIsCheckedBeforeDecoding) {
  std::string text = *json::to_compact(testing::single_choice());
  text.append(1000000 - text.size(), ' ');
  EXPECT_TRUE(ValidatedQuestion::parse(text).has_value());
  text.push_back(' ');
  expect_error(ValidatedQuestion::parse(text), "invalid_question", "The question exceeds its byte budget.");
  // Not even valid JSON: the size decides first.
  expect_error(ValidatedQuestion::parse(std::string(1000001, '{')), "invalid_question",
               "The question exceeds its byte budget.");
}

// A document whose compact text is exactly `bytes` long.
json::Value document_of_size(std::size_t bytes, char fill = 'x') {
  const std::size_t overhead = json::to_compact(testing::doc("a"))->size() - 1;
  return testing::doc(std::string(bytes - overhead, fill));
}

TEST(QuestionDefinition, RichFieldBudgets) {
  json::Value two_large = testing::true_false();
  two_large["question"]["statement"] = document_of_size(128000, 's');
  two_large["question"]["correctedStatement"] = document_of_size(128000, 'c');
  EXPECT_TRUE(parse_value(two_large).has_value());

  json::Value one_over = testing::true_false();
  one_over["question"]["statement"] = document_of_size(128001);
  expect_error(parse_value(one_over), "invalid_question", "The question data exceeds its byte budget.");

  // Fields that add up past 1,000,000 bytes fail at the first one that no longer fits; the text
  // itself would be over its budget too, so the decoded definition is validated directly.
  json::Value many = testing::ordering(32);
  for (int i = 0; i < 32; ++i) many["question"]["items"][i]["content"] = document_of_size(120000, 'a' + i % 26);
  // Eight items fit beside the prompt; the ninth does not. Were it accepted, the tenth item's
  // identifier would be the failure reported.
  many["question"]["items"][9]["id"] = "not an identifier";
  auto decoded = json::decode<QuestionDefinition>(many);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  expect_error(ValidatedQuestion::validate(*decoded), "invalid_question", "The question data exceeds its byte budget.");
}

TEST(QuestionDefinition, CanonicalTextIsStable) {
  json::Value v = testing::image_occlusion();
  // Members on input in another order, numbers with extra digits, an absent optional field.
  v["question"]["masks"][1]["rect"] = parse(R"({"height":0.10,"width":0.1,"y":0,"x":0.0})");
  auto q = parse_value(v);
  ASSERT_TRUE(q.has_value()) << q.error().message;
  auto text = q->to_json();
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find(R"({"id":")" + id(2, '1') + R"(","rect":{"x":0.0,"y":0.0,"width":0.1,"height":0.1}})"),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find(R"("explanation":null,"maskIds")"), std::string::npos);
  EXPECT_TRUE(text->starts_with(R"({"schemaVersion":1,"question":{"kind":"image_occlusion","imageAssetId":)"));
  auto again = ValidatedQuestion::parse(*text);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *q);
  EXPECT_EQ(*again->to_json(), *text);

  // An explanation of null and a missing one are the same definition.
  json::Value without = testing::single_choice();
  without["question"].erase("explanation");
  json::Value with_null = testing::single_choice();
  with_null["question"]["explanation"] = nullptr;
  EXPECT_EQ(*parse_value(without)->to_json(), *parse_value(with_null)->to_json());
}

}  // namespace
}  // namespace varnel::study::cards::questions

namespace varnel::study::cards::questions {
namespace {

TEST(QuestionDefinition, StreamedTextEqualsTheWrittenRecord) {
  for (const json::Value& v : {testing::single_choice(), testing::select_all(), testing::true_false(),
                               testing::matching(), testing::grouping(), testing::ordering(),
                               testing::image_occlusion()}) {
    const ValidatedQuestion q = testing::validated(v);
    json::StringSink streamed;
    ASSERT_TRUE(json::write(q.definition(), streamed).has_value());
    EXPECT_EQ(streamed.text, *json::to_compact(json::encode(q.definition()))) << v["question"]["kind"];
    EXPECT_EQ(streamed.text, *q.to_json());
  }
}

}  // namespace
}  // namespace varnel::study::cards::questions
