#include <gtest/gtest.h>

#include <functional>

#include "study/content/questions/validated_question.hpp"
#include "study/content/tests/question_builders.hpp"

namespace varnel::study::cards::questions {
namespace {

using testing::id;
using testing::parse;

std::string identity_of(const json::Value& definition) {
  auto identity = testing::validated(definition).duplicate_identity();
  if (!identity) throw std::runtime_error(identity.error().message);
  return *identity;
}

// Replaces every identifier of the question with a new one of the same role (prefix 'e' ->
// 'E' and so on), keeping references consistent.
json::Value renamed(json::Value v) {
  std::function<void(json::Value&)> walk = [&](json::Value& node) {
    if (node.is_string()) {
      std::string s = node.get<std::string>();
      if (s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos) {
        std::string t = s;
        for (char& c : t) c = c == '0' ? '7' : c;  // a different, still valid identifier
        node = t;
      }
    } else if (node.is_array() || node.is_object()) {
      for (auto& child : node) walk(child);
    }
  };
  walk(v["question"]);
  return v;
}

json::Value reversed_list(json::Value v, const char* key) {
  json::Value list = json::Value::array();
  auto& source = v["question"][key];
  for (auto it = source.rbegin(); it != source.rend(); ++it) list.push_back(*it);
  source = std::move(list);
  return v;
}

TEST(DuplicateIdentity, UnchangedByIdentifiersAndListOrders) {
  struct Case {
    const char* name;
    json::Value original;
    json::Value copy;
  };
  json::Value occlusion_copy = reversed_list(reversed_list(testing::image_occlusion(), "masks"), "questions");
  occlusion_copy["question"]["questions"][0]["maskIds"] = json::Value::array({id(2, '1'), id(3, '1')});
  const Case cases[] = {
      {"single_renamed_reordered", testing::single_choice(), reversed_list(renamed(testing::single_choice()), "options")},
      {"select_renamed", testing::select_all(), renamed(testing::select_all())},
      {"true_false_null_explanation", testing::true_false(), [] { auto v = testing::true_false(); v["question"].erase("explanation"); return v; }()},
      {"matching_pairs_reordered", testing::matching(), reversed_list(renamed(testing::matching()), "pairs")},
      {"grouping_reordered", testing::grouping(), reversed_list(reversed_list(renamed(testing::grouping()), "categories"), "items")},
      {"ordering_renamed", testing::ordering(), renamed(testing::ordering())},
      {"occlusion_reordered", testing::image_occlusion(), occlusion_copy},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(identity_of(c.original), identity_of(c.copy)) << c.name;
    EXPECT_EQ(*testing::validated(c.original).duplicate_hash(), *testing::validated(c.copy).duplicate_hash()) << c.name;
  }
}

TEST(DuplicateIdentity, ChangedByAnythingTheLearnerSees) {
  struct Case {
    const char* name;
    json::Value original;
    json::Value changed;
  };
  auto with = [](json::Value v, const std::function<void(json::Value&)>& change) {
    change(v["question"]);
    return v;
  };
  const Case cases[] = {
      {"other_correct_option", testing::single_choice(), with(testing::single_choice(), [](json::Value& q) { q["correctOptionId"] = id(1); })},
      {"select_one_more_correct", testing::select_all({}), testing::select_all({2})},
      {"rationale", testing::single_choice(), with(testing::single_choice(), [](json::Value& q) { q["options"][0]["rationale"] = testing::doc("r"); })},
      {"explanation", testing::single_choice(), with(testing::single_choice(), [](json::Value& q) { q["explanation"] = testing::doc("other"); })},
      {"correct_flag", testing::true_false(false), testing::true_false(true)},
      {"corrected_statement", testing::true_false(), with(testing::true_false(), [](json::Value& q) { q["correctedStatement"] = nullptr; })},
      {"matching_rights_swapped", testing::matching(), with(testing::matching(), [](json::Value& q) { std::swap(q["pairs"][0]["right"], q["pairs"][1]["right"]); })},
      {"grouping_item_moved", testing::grouping(), with(testing::grouping(), [](json::Value& q) { q["items"][2]["categoryId"] = id(3, 'd'); })},
      {"ordering_swapped", testing::ordering(), with(testing::ordering(), [](json::Value& q) { std::swap(q["items"][0], q["items"][1]); })},
      {"mask_moved", testing::image_occlusion(), with(testing::image_occlusion(), [](json::Value& q) { q["masks"][0]["rect"]["x"] = 0.251; })},
      {"mode", testing::image_occlusion("hide_all"), testing::image_occlusion("hide_target")},
      {"image", testing::image_occlusion(), with(testing::image_occlusion(), [](json::Value& q) { q["imageAssetId"] = id(98, '9'); })},
      {"member_order_in_rich_value", testing::single_choice(), with(testing::single_choice(), [](json::Value& q) { q["prompt"] = parse(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"Which is prime?"}]}],"type":"doc"})"); })},
  };
  for (const auto& c : cases) {
    EXPECT_NE(identity_of(c.original), identity_of(c.changed)) << c.name;
  }
}

TEST(DuplicateIdentity, TextAndHash) {
  const ValidatedQuestion q = testing::validated(testing::ordering(2));
  const std::string expected = R"({"identityVersion":1,"kind":"ordering","content":{"prompt":)" +
                               *json::to_compact(testing::doc("Order by size.")) + R"(,"items":[)" +
                               *json::to_compact(testing::doc("size 1")) + "," +
                               *json::to_compact(testing::doc("size 2")) + R"(],"explanation":)" +
                               *json::to_compact(testing::doc("Smallest first.")) + "}}";
  EXPECT_EQ(*q.duplicate_identity(), expected);
  const std::string hash = *q.duplicate_hash();
  EXPECT_EQ(hash, json::sha256_hex(expected));
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);

  const std::string occlusion = identity_of(testing::image_occlusion());
  // Rectangles keep their stored doubles; the masks list is sorted by compact text.
  EXPECT_NE(occlusion.find(R"("masks":[{"x":0.0,"y":0.0,"width":0.1,"height":0.1},{"x":0.25,)"), std::string::npos)
      << occlusion;
  EXPECT_NE(occlusion.find(R"("mode":"hide_target","rectangles":[{"x":0.25,"y":0.25,"width":0.5,"height":0.5}])"),
            std::string::npos);
}

}  // namespace
}  // namespace varnel::study::cards::questions
