// The payload rules of editor drafts.

#include <gtest/gtest.h>

#include <string>

#include "study/drafts/editor_drafts.hpp"

namespace varnel::study::drafts {
namespace {

json::Value nested(std::size_t depth) {
  json::Value value = 1;
  for (std::size_t i = 0; i < depth; ++i) value = json::Value{{"a", std::move(value)}};
  return value;
}

json::Value array_of(std::size_t n) { return json::Value(std::vector<int>(n, 0)); }

json::Value object_of(std::size_t n) {
  json::Value value = json::Value::object();
  for (std::size_t i = 0; i < n; ++i) value["k" + std::to_string(i)] = 0;
  return value;
}

// A payload whose compact text is exactly `bytes` long: five strings under the per-field limit,
// {"s0":"aaa...","s1":"aaa...",...}, with 41 bytes of punctuation and names.
json::Value payload_of_bytes(std::size_t bytes) {
  const std::size_t letters = bytes - 41;
  json::Value value = json::Value::object();
  for (int i = 0; i < 5; ++i) {
    value["s" + std::to_string(i)] = std::string(letters / 5 + (i == 0 ? letters % 5 : 0), 'a');
  }
  return value;
}

TEST(EditorDraftPayload, RefusesWhatBreaksARuleWithItsCode) {
  struct Case {
    const char* name;
    EditorDraftKind kind;
    std::int64_t version;
    json::Value payload;
    std::string code;  // empty: accepted
  };
  const std::string million_greek = [] {
    std::string s;
    for (int i = 0; i < 1'000'000; ++i) s += "\u03b1";
    return s;
  }();
  json::Value rows_501 = {{"rows", array_of(501)}};
  const Case cases[] = {
      {"version 2", EditorDraftKind::kCard, 2, json::Value::object(), "unsupported_editor_draft_version"},
      {"version 0 before the type", EditorDraftKind::kCard, 0, "text", "unsupported_editor_draft_version"},
      {"array payload", EditorDraftKind::kCard, 1, json::Value::array(), "invalid_editor_draft"},
      {"500 bulk rows", EditorDraftKind::kBulkCards, 1, {{"rows", array_of(500)}}, ""},
      {"501 bulk rows", EditorDraftKind::kBulkCards, 1, rows_501, "editor_draft_too_large"},
      {"501 rows of a card draft", EditorDraftKind::kCard, 1, rows_501, ""},
      {"deep secret", EditorDraftKind::kCard, 1, {{"a", {{"b", {{"API_KEY", nullptr}}}}}}, "editor_draft_contains_secret"},
      {"Access Token", EditorDraftKind::kCard, 1, {{"Access Token", ""}}, "editor_draft_contains_secret"},
      {"apiKeyLabel", EditorDraftKind::kCard, 1, {{"apiKeyLabel", "x"}, {"clientSecret", 1}}, ""},
      {"1,000,000 characters", EditorDraftKind::kCard, 1, {{"s", million_greek}}, ""},
      {"1,000,001 characters", EditorDraftKind::kCard, 1, {{"s", million_greek + "a"}}, "editor_draft_too_large"},
      {"2,000 elements", EditorDraftKind::kCard, 1, {{"l", array_of(2000)}}, ""},
      {"2,001 elements", EditorDraftKind::kCard, 1, {{"l", array_of(2001)}}, "editor_draft_too_large"},
      {"2,000 members", EditorDraftKind::kCard, 1, object_of(2000), ""},
      {"2,001 members", EditorDraftKind::kCard, 1, object_of(2001), "editor_draft_too_large"},
      {"depth 48", EditorDraftKind::kCard, 1, nested(48), ""},
      {"depth 49", EditorDraftKind::kCard, 1, nested(49), "editor_draft_too_deep"},
      {"broken rich document", EditorDraftKind::kCard, 1, {{"front", {{"type", "doc"}, {"content", 5}}}}, "invalid_card_document"},
      {"lone paragraph", EditorDraftKind::kCard, 1, {{"p", {{"type", "paragraph"}, {"content", 5}}}}, ""},
      {"exactly 4 MiB", EditorDraftKind::kCard, 1, payload_of_bytes(kMaxPayloadBytes), ""},
      {"4 MiB and a byte", EditorDraftKind::kCard, 1, payload_of_bytes(kMaxPayloadBytes + 1), "editor_draft_too_large"},
  };
  for (const auto& c : cases) {
    auto checked = validate_payload(c.kind, c.version, c.payload);
    if (c.code.empty()) {
      EXPECT_TRUE(checked) << c.name << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error().code, c.code) << c.name << ": " << checked.error();
    }
  }
}

TEST(EditorDraftPayload, CanonicalTextKeepsMemberOrder) {
  EXPECT_EQ(canonical_payload_json(payload_of_bytes(kMaxPayloadBytes))->size(), kMaxPayloadBytes);
  const auto a = *canonical_payload_json(json::Value::parse(R"({"a": 1, "b": [true, null]})"));
  const auto b = *canonical_payload_json(json::Value::parse(R"({"b":[true,null],"a":1})"));
  EXPECT_EQ(a, R"({"a":1,"b":[true,null]})");
  EXPECT_NE(hash_payload(a), hash_payload(b));
  EXPECT_EQ(hash_payload(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace varnel::study::drafts
