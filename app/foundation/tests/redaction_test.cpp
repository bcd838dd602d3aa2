#include "app/foundation/redaction.hpp"

#include <gtest/gtest.h>

#include "app/foundation/tests/log_test_support.hpp"

namespace varnel::logging {
namespace {

TEST(RedactText, TableOfMessages) {
  struct Case {
    std::string text;
    std::string redacted;
  };
  const Case cases[] = {
      {"Authorization: Bearer abc.def", "Authorization=[redacted] [redacted] [redacted]"},
      {"password: hunter2 was sent", "password=[redacted] [redacted] was sent"},
      {"the password is wrong", "the password=[redacted] [redacted] wrong"},
      {"api_key=abc123 mode=fast", "api_key=[redacted] mode=fast"},
      {"token_count=5", "token_count=[redacted]"},
      {"authorization=Basic dXNlcjpwYXNz next", "authorization=[redacted] [redacted] next"},
      {"authorization=other next", "authorization=[redacted] next"},
      {"Bearer xyz rest", "Bearer [redacted] rest"},
      {"sent with basic", "sent with basic"},
      {R"(key ("sk-or-v1-0123456789abcdef"), done)", R"(key ("[redacted]"), done)"},
      {"sk-", "[redacted]"},
      {"AIzaSyA-1234567890abcdefghij", "[redacted]"},
      {"aiza-not-a-key", "aiza-not-a-key"},
      {"jwt eyJhbGciOi.eyJzdWIiOiIx.SflKxwRJSMeKKF2QT4", "jwt [redacted]"},
      {"version 1234567.12345678.12345678", "version 1234567.12345678.12345678"},
      {"a.b.c is fine", "a.b.c is fine"},
      {"Secret: 'abc', then", "Secret=[redacted] '[redacted]', then"},
      {"api-key: , x", "api-key=[redacted] [redacted] x"},
      {"line one\n\tline  two\r\n", "line one line two"},
      {"  leading and trailing  ", "leading and trailing"},
      {"non\xC2\xA0" "breaking", "non breaking"},
      {"", ""},
      {"ratio=3 credential x y", "ratio=3 credential=[redacted] [redacted] y"},
      {"credentials are fine", "credentials are fine"},
      {"access_token: a b", "access_token=[redacted] [redacted] b"},
      {"promptTokens=1200", "promptTokens=[redacted]"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact_text(c.text), c.redacted) << c.text;
}

TEST(BoundedText, CountsCharactersNotBytes) {
  EXPECT_EQ(bounded_text(std::string(2000, 'a'), 2000), std::string(2000, 'a'));
  EXPECT_EQ(bounded_text(std::string(2001, 'a'), 2000), std::string(2000, 'a') + "\xE2\x80\xA6 [truncated 1 characters]");
  std::string two_byte;
  for (int i = 0; i < 2001; ++i) two_byte += "\xC3\xA9";
  std::string kept;
  for (int i = 0; i < 2000; ++i) kept += "\xC3\xA9";
  EXPECT_EQ(bounded_text(two_byte, 2000), kept + "\xE2\x80\xA6 [truncated 1 characters]");
  // Bytes that are not UTF-8 count as one replacement character each.
  EXPECT_EQ(bounded_text("ab\xFF" "cd", 3), "ab\xEF\xBF\xBD\xE2\x80\xA6 [truncated 2 characters]");
}

TEST(SensitiveFields, KeysAndTokenCounts) {
  struct Case {
    std::string key;
    json::Value value;
    bool sensitive;
  };
  const Case cases[] = {
      {"apiKey", 1, true},
      {"X-Api_Key", "abc", true},
      {"promptTokens", 1200, false},
      {"promptTokens", nullptr, false},
      {"promptTokens", "1200", true},
      {"prompt", 5, true},
      {"tokenizer", "bpe", true},
      {"documentText", "x", true},
      {"card_content", json::Value::object(), true},
      {"qrContents", "x", true},
      {"requestBody", "x", true},
      {"mode", "fast", false},
      {"documentId", "abc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sensitive_field(c.key, c.value), c.sensitive) << c.key;
}

TEST(SanitizeValue, BoundsSizeAndDepth) {
  json::Value array = json::Value::array();
  for (int i = 0; i < 65; ++i) array.push_back(i);
  EXPECT_EQ(sanitize_value(array).size(), 64u);

  json::Value object = json::Value::object();
  for (int i = 0; i < 65; ++i) object["k" + std::to_string(100 + i)] = i;
  const json::Value kept = sanitize_value(object);
  ASSERT_EQ(kept.size(), 64u);
  EXPECT_TRUE(kept.contains("k100"));
  EXPECT_TRUE(kept.contains("k163"));
  EXPECT_FALSE(kept.contains("k164"));

  // The fields object is depth 0: a value inside six further containers is at depth 7 and
  // kept, one inside seven is at depth 8 and replaced, even when it is itself an object.
  json::Value deep = "leaf";
  for (int i = 0; i < 6; ++i) deep = json::Value::array({deep});
  EXPECT_EQ(sanitize_value(json::Value::object({{"d", deep}})).dump(), R"({"d":[[[[[["leaf"]]]]]]})");
  json::Value deeper = json::Value::object({{"x", 1}});
  for (int i = 0; i < 7; ++i) deeper = json::Value::array({deeper});
  EXPECT_EQ(sanitize_value(json::Value::object({{"d", deeper}})).dump(),
            R"({"d":[[[[[[["[maximum diagnostic depth reached]"]]]]]]]})");
}

TEST(SanitizeValue, RedactsKeysAndTextsAndCutsLongKeys) {
  const json::Value fields = json::Value::object({
      {"apiKey", "sk-live-abc"},
      {"nested", json::Value::object({{"password", 1234}, {"note", "Bearer abc def"}})},
      {"promptTokens", 1200},
      {"stack", "at f (a.js:1)\n  at g (b.js:2)"},
      {std::string(100, 'k'), true},
  });
  const json::Value clean = sanitize_value(fields);
  EXPECT_EQ(clean["apiKey"], "[redacted]");
  EXPECT_EQ(clean["nested"]["password"], "[redacted]");
  EXPECT_EQ(clean["nested"]["note"], "Bearer [redacted] def");
  EXPECT_EQ(clean["promptTokens"], 1200);
  EXPECT_EQ(clean["stack"], "at f (a.js:1) at g (b.js:2)");
  EXPECT_EQ(clean[std::string(96, 'k') + "\xE2\x80\xA6 [truncated 4 characters]"], true);

  // Keys that are equal once cut share the first one's place and keep the later value.
  const json::Value twins = json::Value::object(
      {{std::string(96, 'k') + "a", 1}, {"middle", 2}, {std::string(96, 'k') + "b", 3}});
  const json::Value merged = sanitize_value(twins);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged.begin().value(), 3);
  EXPECT_EQ(merged.begin().key(), std::string(96, 'k') + "\xE2\x80\xA6 [truncated 1 characters]");
}

using RedactedLogTest = varnel::testing::LogFixture;

TEST_F(RedactedLogTest, NothingSecretReachesTheFile) {
  open_log();
  emit(LogLevel::Warn, "ai.gateway", "provider_refused", "Request sent with Authorization: Bearer sk-abc123 failed",
       json::Value::object({{"apiKey", "sk-abc123"},
                            {"headers", json::Value::array({"Authorization: Bearer tok_9f8e7d"})},
                            {"status", 401},
                            {"bad\xFF" "key", "bad\xFE" "value"}}));
  ASSERT_TRUE(logging::flush(std::chrono::seconds(5)));
  const auto lines = varnel::testing::read_lines(log_path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("sk-abc123"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("tok_9f8e7d"), std::string::npos) << lines[0];
  auto event = json::parse_strict(lines[0]);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ((*event)["message"], "Request sent with Authorization=[redacted] [redacted] [redacted] failed");
  EXPECT_EQ((*event)["fields"].dump(),
            "{\"apiKey\":\"[redacted]\",\"headers\":[\"Authorization=[redacted] [redacted] [redacted]\"],"
            "\"status\":401,\"bad\xEF\xBF\xBDkey\":\"bad\xEF\xBF\xBDvalue\"}");
}

}  // namespace
}  // namespace varnel::logging
