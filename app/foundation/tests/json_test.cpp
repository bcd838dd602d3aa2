#include "app/foundation/json.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>


namespace varnel::json {
namespace {

TEST(JsonDecode, RefusesWhatAStrictReaderMust) {
  struct Case {
    std::string text;
    bool ok;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {R"({"a":1})", true},
      {"{\"a\":1}\0"s, false},                 // a NUL byte after the value
      {"{\"a\":1}\0{\"b\":2}"s, false},        // ... with anything after it
      {"\0"s, false},
      {"\"a\0b\""s, false},                     // a raw NUL inside a string
      {R"("a\u0000b")", true},               // the escaped form is a character like any other
      {"18446744073709551615", true},         // the largest unsigned 64-bit integer
      {"-9223372036854775808", true},         // the smallest signed one
      {"18446744073709551616", false},        // integers beyond 64 bits are out of range
      {"-9223372036854775809", false},
      {R"({"a":[1,123456789012345678901234567890]})", false},
      {"1.8446744073709552e19", true},        // a number written as a double stays one
      {"18446744073709551616.0", true},
      {R"({"a":1,"a":1})", false},            // duplicate key
      {R"({"a":{"b":1,"b":2}})", false},      // duplicate key, nested
      {R"([{"a":1},{"a":1}])", true},         // same key in sibling objects
      {R"({"a":1} x)", false},                // trailing data
      {R"({"a":1}   )", true},                // trailing white space
      {"\"\xff\"", false},                    // invalid UTF-8
      {R"("\ud800")", false},                 // lone surrogate
      {R"("\ud83d\ude00")", true},            // surrogate pair
      {"[1,]", false},
      {"", false},
      {"nul", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_strict(c.text).has_value(), c.ok) << c.text;
  }
}

TEST(JsonDecode, OutOfRangeIntegersNeverChangeForm) {
  auto refused = parse_strict("[18446744073709551617]");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("out of range"), std::string::npos) << refused.error();
  // The largest integer that fits is written back exactly as read.
  EXPECT_EQ(*to_compact(*parse_strict("[18446744073709551615,-9223372036854775808]")),
            "[18446744073709551615,-9223372036854775808]");
}

// Objects cost work in proportion to their members: the duplicate check compares each key with
// a handful of others, never with every earlier member.
TEST(JsonDecode, LargeObjectsAreBuiltInLinearWork) {
  for (const std::size_t members : {10u, 1000u, 50000u}) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i) {
      if (i > 0) text += ',';
      text += "\"member" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += '}';
    testing::key_comparisons_counter() = 0;
    auto parsed = parse_strict(text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->size(), members);
    EXPECT_EQ((*parsed)["member" + std::to_string(members - 1)], members - 1);
    EXPECT_LE(testing::key_comparisons_counter(), 20 * members) << members << " members";
    // A repeated key is still found among all of them.
    text.back() = ',';
    text += "\"member" + std::to_string(members / 2) + "\":0}";
    EXPECT_FALSE(parse_strict(text).has_value());
  }
}

TEST(JsonDecode, EnforcesDepthAndSize) {
  std::string deep(600, '[');
  deep.append(600, ']');
  EXPECT_FALSE(parse_strict(deep).has_value());
  EXPECT_TRUE(parse_strict(deep, DecodeLimits{.max_bytes = 1 << 20, .max_depth = 600}).has_value());
  EXPECT_FALSE(parse_strict(deep, DecodeLimits{.max_bytes = 1 << 20, .max_depth = 599}).has_value());
  EXPECT_FALSE(parse_strict("[1,2,3]", DecodeLimits{.max_bytes = 6}).has_value());
  EXPECT_TRUE(parse_strict("[1,2,3]", DecodeLimits{.max_bytes = 7}).has_value());
}

TEST(JsonDecode, KeepsNumberKindsAndOrder) {
  auto v = parse_strict(R"({"z":1,"a":1.0,"m":-1})");
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE((*v)["z"].is_number_integer());
  EXPECT_TRUE((*v)["a"].is_number_float());
  EXPECT_EQ(*to_compact(*v), R"({"z":1,"a":1.0,"m":-1})");
  EXPECT_FALSE(structurally_equal(Value(1), Value(1.0)));
  EXPECT_TRUE(structurally_equal(Value(1), Value(std::uint64_t{1})));
  EXPECT_FALSE(structurally_equal(Value(-1), Value(std::uint64_t{1})));
  EXPECT_FALSE(structurally_equal(*parse_strict(R"({"a":1,"b":2})"), *parse_strict(R"({"b":2,"a":1})")));
  EXPECT_TRUE(structurally_equal(*parse_strict(R"([1,{"a":[2.5]}])"), *parse_strict(R"([1,{"a":[2.5]}])")));
  EXPECT_FALSE(structurally_equal(Value(0.0), Value(-0.0)));
}

TEST(JsonEquality, UnorderedComparesMembersByName) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {R"({"a":1,"b":{"c":[1,2],"d":null}})", R"({"b":{"d":null,"c":[1,2]},"a":1})", true},
      {R"({"a":[1,2]})", R"({"a":[2,1]})", false},  // arrays keep their order
      {R"({"a":1})", R"({"a":1.0})", false},        // an integer is not a double
      {R"({"a":1})", R"({"a":1,"b":1})", false},
      {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
      {R"([0.0])", R"([-0.0])", true},              // doubles compare by value
      {R"(["é"])", "[\"e\u0301\"]", false},       // texts byte for byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(structurally_equal(*parse_strict(c.a), *parse_strict(c.b), Equality::kUnordered), c.equal)
        << c.a << " " << c.b;
  }
}

TEST(JsonWrite, NumberForms) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},        {-0.0, "-0.0"},      {0.5, "0.5"},         {1.0, "1.0"},
      {1e-7, "1e-7"},      {1.5e-7, "1.5e-7"},  {0.0001, "0.0001"},   {0.00001, "0.00001"},
      {1e15, "1000000000000000.0"},             {1e16, "1e16"},       {1e21, "1e21"},
      {123.456, "123.456"}, {-2.25, "-2.25"},   {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},  {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.value), c.text);
    // The text reads back to the same double.
    EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text;
  }
  EXPECT_EQ(format_double(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(*to_compact(Value(std::int64_t{-9223372036854775807LL - 1})), "-9223372036854775808");
  EXPECT_EQ(*to_compact(Value(std::uint64_t{18446744073709551615ULL})), "18446744073709551615");
}

TEST(JsonWrite, StringEscapes) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"/", R"("/")"},
      {"\x7f", "\"\x7f\""},
      {"é€😀", "\"é€😀\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*to_compact(Value(c.text)), c.json);
  }
  EXPECT_EQ(to_compact(Value(std::string("\xc3"))).error(), WriteError::kInvalidUtf8);
  EXPECT_EQ(to_compact(Value::object({{"\xff", 1}})).error(), WriteError::kInvalidUtf8);
}

TEST(JsonWrite, BoundedSizeAtTheBoundary) {
  // {"a":"xxxx"} is 8 + n bytes.
  for (std::size_t n : {0u, 1u, 100u, 5000u, 16376u}) {
    Value v = Value::object({{"a", std::string(n, 'x')}});
    const std::uint64_t size = 8 + n;
    EXPECT_EQ(bounded_size(v, size), size);
    EXPECT_EQ(bounded_size(v, size - 1), std::nullopt);
    EXPECT_EQ(to_compact(v)->size(), size);
  }
  EXPECT_EQ(bounded_size(Value(nullptr), 0), std::nullopt);
  // Escapes and multi-byte characters count by their written bytes.
  EXPECT_EQ(bounded_size(Value("\"é\n"), 100), 2u + 2u + 2u + 2u);
}

TEST(JsonWrite, CountingSinkNeverAcceptsPartially) {
  CountingSink sink(5);
  EXPECT_TRUE(sink.write("abc"));
  EXPECT_FALSE(sink.write("abc"));
  EXPECT_EQ(sink.count(), 3u);
  EXPECT_TRUE(sink.write("ab"));
  EXPECT_FALSE(sink.write("a"));
}

TEST(JsonHash, Sha256OfCanonicalText) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  auto a = canonical_sha256_hex(*parse_strict(R"({"b":1,"a":[1.0,"x"]})"));
  auto b = canonical_sha256_hex(*parse_strict("{ \"b\" : 1 ,\n \"a\" : [ 1.0 , \"x\" ] }"));
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, sha256_hex(R"({"b":1,"a":[1.0,"x"]})"));
  EXPECT_NE(*a, *canonical_sha256_hex(*parse_strict(R"({"b":1,"a":[1,"x"]})")));
}

TEST(JsonWrite, EscapesEveryCharacterThatNeedsItWhereverItStands) {
  // The writer skips plain runs a word at a time; every escaped character at every offset of a
  // word, in texts of several lengths, must come out as a one-character-at-a-time writer has it.
  for (const char special : {'"', '\\', '\n', '\x01', '\x1f', '\x7f', '/'}) {
    for (std::size_t length = 1; length <= 20; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = special;
        text += "\u00e9";
        std::string expected = "\"";
        for (char c : text) {
          if (c == '"' || c == '\\') {
            expected += '\\';
            expected += c;
          } else if (c == '\n') {
            expected += "\\n";
          } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            expected += escaped;
          } else {
            expected += c;
          }
        }
        expected += '"';
        EXPECT_EQ(*to_compact(Value(text)), expected) << int(special) << " at " << at << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace varnel::json
