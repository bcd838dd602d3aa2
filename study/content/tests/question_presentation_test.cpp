#include <gtest/gtest.h>

#include "study/content/questions/metadata.hpp"
#include "study/content/questions/validated_question.hpp"
#include "study/content/tests/question_builders.hpp"

namespace varnel::study::cards::questions {
namespace {

using testing::expect_error;
using testing::id;
using testing::parse;

std::vector<std::string> ids(char prefix, std::initializer_list<int> numbers) {
  std::vector<std::string> out;
  for (int n : numbers) out.push_back(id(n, prefix));
  return out;
}

// Expected orders were computed independently: SHA-256 over seed, 0, label, 0, identifier.
TEST(DisplayOrder, SeededShuffleIsStable) {
  const ValidatedQuestion q = testing::validated(testing::single_choice());
  EXPECT_EQ(q.display_order("seed-1").item_ids, ids('a', {2, 3, 1}));
  EXPECT_EQ(q.display_order("seed-2").item_ids, ids('a', {3, 1, 2}));
  EXPECT_EQ(q.display_order("seed-1"), q.display_order("seed-1"));
  EXPECT_TRUE(q.display_order("seed-1").target_ids.empty());

  // The result does not depend on the order the entries arrive in.
  std::vector<std::string> a = ids('a', {1, 2, 3});
  std::vector<std::string> b = ids('a', {3, 1, 2});
  shuffle(a, "seed-1", "items");
  shuffle(b, "seed-1", "items");
  EXPECT_EQ(a, b);
  // Identical entries keep their relative order; one entry is left alone.
  std::vector<std::string> twins = {"x", "x"};
  shuffle(twins, "s", "items");
  EXPECT_EQ(twins, (std::vector<std::string>{"x", "x"}));
}

TEST(DisplayOrder, MatchingItemsAndTargetsUseTheirOwnLabels) {
  const ValidatedQuestion q = testing::validated(testing::matching());
  const DisplayOrder order = q.display_order("seed-1");
  EXPECT_EQ(order.item_ids, ids('b', {1, 2, 3}));
  EXPECT_EQ(order.target_ids, ids('c', {2, 3, 1}));
}

TEST(DisplayOrder, MatchingNeverShowsEveryAnswerOpposite) {
  const ValidatedQuestion q = testing::validated(testing::matching());
  // With seed "s2" both lists shuffle to 3, 1, 2: every left side faces its answer.
  const DisplayOrder aligned = q.display_order("s2");
  EXPECT_EQ(aligned.item_ids, ids('b', {3, 1, 2}));
  EXPECT_EQ(aligned.target_ids, ids('c', {1, 2, 3}));
  // With seed "s4" one position is misaligned, so the shuffle is used as it is.
  const DisplayOrder partly = q.display_order("s4");
  EXPECT_EQ(partly.item_ids, ids('b', {2, 1, 3}));
  EXPECT_EQ(partly.target_ids, ids('c', {1, 2, 3}));
}

TEST(DisplayOrder, OrderingNeverShowsTheAnswerOrder) {
  const ValidatedQuestion three = testing::validated(testing::ordering(3));
  // Seed "s3" shuffles to the authored order, which is then rotated by one.
  EXPECT_EQ(three.display_order("s3").item_ids, ids('f', {2, 3, 1}));
  const ValidatedQuestion two = testing::validated(testing::ordering(2));
  for (const char* seed : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    EXPECT_EQ(two.display_order(seed).item_ids, ids('f', {2, 1})) << seed;
  }
}

TEST(DisplayOrder, TrueFalseAndOcclusionHaveEmptyOrders) {
  for (const auto& v : {testing::true_false(), testing::image_occlusion()}) {
    const ValidatedQuestion q = testing::validated(v);
    EXPECT_EQ(q.display_order("x"), DisplayOrder{});
    EXPECT_TRUE(q.validate_order(DisplayOrder{}).has_value());
    expect_error(q.validate_order(DisplayOrder{{id(1)}, {}}), "invalid_question",
                 "A displayed order must contain every item exactly once.");
  }
}

TEST(Projection, ListsOptionsInDisplayOrderWithoutAnswers) {
  const ValidatedQuestion q = testing::validated(testing::single_choice());
  auto shown = q.project(DisplayOrder{ids('a', {3, 1, 2}), {}});
  ASSERT_TRUE(shown.has_value()) << shown.error().message;
  EXPECT_EQ(*json::to_compact(json::encode(*shown)),
            R"({"kind":"single_choice","prompt":)" + *json::to_compact(testing::doc("Which is prime?")) +
                R"(,"options":[{"id":")" + id(3) + R"(","content":)" + *json::to_compact(testing::doc("six")) +
                R"(},{"id":")" + id(1) + R"(","content":)" + *json::to_compact(testing::doc("four")) +
                R"(},{"id":")" + id(2) + R"(","content":)" + *json::to_compact(testing::doc("five")) + "}]}");

  expect_error(q.project(DisplayOrder{ids('a', {3, 1}), {}}), "invalid_question",
               "A displayed order must contain every item exactly once.");
  expect_error(q.project(DisplayOrder{ids('a', {3, 1, 1}), {}}), "invalid_question",
               "Question references must be unique and identify available items.");
  expect_error(q.project(DisplayOrder{ids('a', {1, 2, 3}), {id(1)}}), "invalid_question",
               "A displayed order must contain every item exactly once.");

  const ValidatedQuestion grouping = testing::validated(testing::grouping());
  auto grouped = grouping.project(grouping.display_order("g"));
  ASSERT_TRUE(grouped.has_value());
  const auto& g = std::get<PublicGroupingQuestion>(*grouped);
  EXPECT_EQ(g.items.size(), 3u);
  EXPECT_EQ(g.categories.size(), 3u);

  expect_error(testing::validated(testing::image_occlusion()).project(DisplayOrder{}), "question_image_not_prepared",
               "Prepare a managed masked image before displaying this question.");
}

TEST(MaskPlan, DependsOnTheTargetsMode) {
  const ValidatedQuestion q = testing::validated(testing::image_occlusion("hide_all"));
  auto own = q.occlusion_mask_plan(id(1, '2'));  // hide_target, mask 1
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->image_asset_id, id(99, '9'));
  ASSERT_EQ(own->masks.size(), 1u);
  EXPECT_EQ(own->masks[0].id, id(1, '1'));
  auto all = q.occlusion_mask_plan(id(2, '2'));  // hide_all, masks 3 and 2
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->masks.size(), 3u);
  EXPECT_EQ(all->masks[0].id, id(1, '1'));
  EXPECT_EQ(all->masks[2].id, id(3, '1'));
  EXPECT_EQ(all->target_mask_ids, ids('1', {3, 2}));
  const ValidatedQuestion targeted = testing::validated(testing::image_occlusion("hide_target"));
  auto two = targeted.occlusion_mask_plan(id(2, '2'));
  ASSERT_EQ(two->masks.size(), 2u);  // authored mask order, not the target's listing order
  EXPECT_EQ(two->masks[0].id, id(2, '1'));
  EXPECT_EQ(two->masks[1].id, id(3, '1'));

  expect_error(q.occlusion_mask_plan("main"), "invalid_question", "The image-occlusion target no longer exists.");
  expect_error(testing::validated(testing::ordering()).occlusion_mask_plan("main"), "invalid_question",
               "Only image-occlusion questions have a mask plan.");
}

TEST(PresentationKeys, MainOrOneKeyPerOcclusionQuestion) {
  EXPECT_EQ(testing::validated(testing::matching()).presentation_keys(), std::vector<std::string>{"main"});
  EXPECT_EQ(testing::validated(testing::image_occlusion()).presentation_keys(), ids('2', {1, 2}));
}

TEST(Texts, AnswerSummaries) {
  struct Case {
    json::Value definition;
    std::string key;
    std::string summary;
  };
  const Case cases[] = {
      {testing::single_choice(), "main", "five"},
      {testing::select_all({3, 1}), "main", "two; four"},
      {testing::select_all({}), "main", ""},
      {testing::true_false(true), "main", "True"},
      {testing::true_false(false), "main", "False: The earth orbits the sun."},
      {testing::matching(), "main", "cat → chat; dog → chien; bird → oiseau"},
      {testing::grouping(), "main", "Fruit: apple, pear; Vegetables: carrot; Grains: "},
      {testing::ordering(), "main", "size 1 → size 2 → size 3"},
      {testing::image_occlusion(), id(2, '2'), "Answer 2"},
  };
  for (const auto& c : cases) {
    auto summary = testing::validated(c.definition).answer_summary(c.key);
    ASSERT_TRUE(summary.has_value()) << c.summary;
    EXPECT_EQ(*summary, c.summary);
  }
  json::Value plain_false = testing::true_false(false);
  plain_false["question"].erase("correctedStatement");
  EXPECT_EQ(*testing::validated(plain_false).answer_summary("main"), "False");
  expect_error(testing::validated(testing::image_occlusion()).answer_summary("main"), "invalid_question",
               "The question presentation does not exist.");
}

TEST(Texts, PromptText) {
  json::Value v = testing::single_choice();
  v["question"]["prompt"] = parse(
      R"({"type":"doc","content":[{"type":"image","attrs":{"assetId":")" + id(4) + R"(","src":"study-asset://)" + id(4) +
      R"("}},{"type":"paragraph","content":[{"type":"text","text":"two   spaced\n words"}]}]})");
  EXPECT_EQ(*testing::validated(v).prompt_text("main"), "[Image] two spaced words");
  EXPECT_EQ(*testing::validated(testing::true_false()).prompt_text("main"), "The sun orbits the earth.");
  EXPECT_EQ(*testing::validated(testing::image_occlusion()).prompt_text(id(1, '2')), "What is under mask 1?");
  expect_error(testing::validated(testing::ordering()).prompt_text(id(1, '2')), "invalid_question",
               "The question presentation does not exist.");
}

TEST(Texts, SearchTexts) {
  auto single = testing::validated(testing::single_choice()).search_text();
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->question, "Which is prime?\nfour\nfive\nsix");
  EXPECT_EQ(single->answer, "Five has no divisors but one and itself.\nPrimes have exactly two divisors.");
  auto tf = testing::validated(testing::true_false(false)).search_text();
  EXPECT_EQ(tf->answer, "False\nThe earth orbits the sun.");
  auto occlusion = testing::validated(testing::image_occlusion()).search_text();
  EXPECT_EQ(occlusion->question, "What is under mask 1?\nWhat is under mask 2?");
  EXPECT_EQ(occlusion->answer, "Answer 1\nExplained.\nAnswer 2");
}

TEST(Texts, KnowledgeTexts) {
  auto none = testing::validated(testing::select_all({})).knowledge_text("main");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->prompt, "Select the even numbers.");
  EXPECT_EQ(none->answer,
            "Correct selection: none of the options.\nIncorrect option: two\nIncorrect option: three\n"
            "Incorrect option: four");
  auto single = testing::validated(testing::single_choice()).knowledge_text("main");
  EXPECT_EQ(single->answer,
            "Incorrect option: four\nCorrect option: five\nFive has no divisors but one and itself.\n"
            "Incorrect option: six\nPrimes have exactly two divisors.");
  auto ordering = testing::validated(testing::ordering()).knowledge_text("main");
  EXPECT_EQ(ordering->answer,
            "Authored order under the question's criterion:\n1. size 1\n2. size 2\n3. size 3\nSmallest first.");
  auto grouping = testing::validated(testing::grouping()).knowledge_text("main");
  EXPECT_EQ(grouping->answer,
            "Group: apple => Fruit\nApples grow on trees.\nGroup: carrot => Vegetables\nGroup: pear => Fruit");
  auto matching = testing::validated(testing::matching()).knowledge_text("main");
  EXPECT_EQ(matching->answer, "Match: cat => chat\nMatch: dog => chien\nMatch: bird => oiseau");
  auto tf = testing::validated(testing::true_false(false)).knowledge_text("main");
  EXPECT_EQ(tf->answer, "Authored verdict: False\nCorrected statement: The earth orbits the sun.");
  auto occlusion = testing::validated(testing::image_occlusion()).knowledge_text(id(1, '2'));
  EXPECT_EQ(occlusion->prompt, "What is under mask 1?");
  EXPECT_EQ(occlusion->answer, "Answer 1\nExplained.");
}

// ---------------------------------------------------------------------------------------------
// Text helpers

TEST(RichText, Flattening) {
  struct Case {
    std::string json;
    std::string text;
  };
  const Case cases[] = {
      {R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Hello"},{"type":"text","text":" world"}]},{"type":"paragraph","content":[{"type":"text","text":"Again"}]}]})", "Hello world Again"},
      {R"({"type":"paragraph","content":[{"type":"text","text":"foo"},{"type":"text","text":"bar"}]})", "foobar"},
      {R"({"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"inlineMath","attrs":{"latex":"x^2"}},{"type":"text","text":"b"}]})", "a x^2 b"},
      {R"({"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"inlineMath"},{"type":"text","text":"b"}]})", "a b"},
      {R"({"type":"image"})", "[Image]"},
      {R"({"type":"audio"})", "[Audio]"},
      {R"({"type":"video","content":[{"type":"text","text":"x"}]})", "[Video] x"},
      {R"([1,2])", ""},
      {R"({"content":"text"})", ""},
      {R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"text","text":"a"}]},{"type":"listItem","content":[{"type":"text","text":"b"}]}]})", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(rich_text(parse(c.json)), c.text) << c.json;
}

TEST(RichText, MeaningfulText) {
  EXPECT_FALSE(has_meaningful_text(testing::image_doc(id(1))));
  EXPECT_FALSE(has_meaningful_text(testing::doc(" \u3000 ")));
  EXPECT_TRUE(has_meaningful_text(parse(R"({"type":"doc","content":[{"type":"blockMath","attrs":{"latex":""}}]})")));
  EXPECT_TRUE(has_meaningful_text(testing::doc(" x ")));
  EXPECT_FALSE(has_meaningful_text(parse("42")));
}

TEST(BoundedJoin, DropsEmptyPartsAndBoundsCharacters) {
  EXPECT_EQ(*bounded_join({"a", "", "b"}), "a\nb");
  EXPECT_EQ(*bounded_join({}), "");
  EXPECT_EQ(*bounded_join({" "}), " ");
  std::vector<std::string> parts;
  add_optional(parts, RichValue(testing::image_doc(id(1))));
  add_optional(parts, RichValue(parse(R"({"type":"doc"})")));
  add_optional(parts, std::nullopt);
  EXPECT_EQ(parts, (std::vector<std::string>{"[Image]", ""}));
  // Characters, not bytes: 99,999 two-byte characters, a line feed and 100,000 letters.
  std::string wide;
  for (int i = 0; i < 99999; ++i) wide += "\u00e9";
  EXPECT_TRUE(bounded_join({wide, std::string(100000, 'x')}).has_value());
  expect_error(bounded_join({wide, std::string(100001, 'x')}), "invalid_question",
               "The question's searchable text is too large.");
}

TEST(Sorted, ByCompactTextStably) {
  const auto out = sorted({json::Value(10), json::Value(9), parse(R"({"b":1,"a":2})"), parse(R"({"a":2,"b":1})")});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], json::Value(10));  // "10" before "9"
  EXPECT_EQ(out[1], json::Value(9));
  EXPECT_EQ(*json::to_compact(out[2]), R"({"a":2,"b":1})");
  EXPECT_EQ(*json::to_compact(out[3]), R"({"b":1,"a":2})");
}

}  // namespace
}  // namespace varnel::study::cards::questions
