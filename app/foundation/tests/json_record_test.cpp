#include "app/foundation/json_record.hpp"

#include <gtest/gtest.h>

namespace varnel::json::record_test {

enum class Mode { kFast, kCareful };
constexpr auto json_enum(Tag<Mode>) { return enumeration<Mode>("Mode", {"fast", "careful"}); }

inline constexpr std::array<std::string_view, 2> kColours = {"red", "blue"};

struct Inner {
  std::string id;
  std::uint32_t count = 0;
  bool operator==(const Inner&) const = default;
};
constexpr auto json_record(Tag<Inner>) {
  using R = Inner;
  return record<R>("Inner", required("id", &R::id), required("count", &R::count));
}

struct Outer {
  std::string colour;
  std::optional<std::int64_t> limit;
  bool enabled = true;
  Mode mode = Mode::kFast;
  std::vector<Inner> items;
  Value extra;  // any JSON; null when absent
  bool operator==(const Outer& o) const {
    return colour == o.colour && limit == o.limit && enabled == o.enabled && mode == o.mode && items == o.items &&
           structurally_equal(extra, o.extra);
  }
};
constexpr auto json_record(Tag<Outer>) {
  using R = Outer;
  return record<R>("Outer", required("colour", &R::colour).one_of(kColours), optional("limit", &R::limit),
                   defaulted("enabled", &R::enabled), defaulted("mode", &R::mode), required("items", &R::items),
                   defaulted("extra", &R::extra))
      .accepting_array_form();
}

struct Circle {
  double radius = 0;
  bool operator==(const Circle&) const = default;
};
constexpr auto json_record(Tag<Circle>) { return record<Circle>("Circle", required("radius", &Circle::radius)); }

struct Square {
  std::optional<double> side;
  bool operator==(const Square&) const = default;
};
constexpr auto json_record(Tag<Square>) { return record<Square>("Square", optional("side", &Square::side)); }

// Holds its tag itself, as one of two texts.
inline constexpr std::array<std::string_view, 2> kPolygonKinds = {"triangle", "hexagon"};
struct Polygon {
  std::string kind;
  std::uint64_t corners = 0;
  bool operator==(const Polygon&) const = default;
};
constexpr auto json_record(Tag<Polygon>) {
  using R = Polygon;
  return record<R>("Polygon", required("kind", &R::kind).one_of(kPolygonKinds), required("corners", &R::corners));
}

using Shape = std::variant<Circle, Square, Polygon>;
constexpr auto json_union(Tag<Shape>) { return tagged_union<Shape>("Shape", "kind", {"circle", "square", ""}); }

struct Label {
  std::string text;
  bool operator==(const Label&) const = default;
};
constexpr auto json_wrapper(Tag<Label>) { return wrapper("Label", &Label::text); }

struct Drawing {
  std::vector<Shape> shapes;
  std::optional<Label> title;
  bool operator==(const Drawing&) const = default;
};
constexpr auto json_record(Tag<Drawing>) {
  using R = Drawing;
  return record<R>("Drawing", required("shapes", &R::shapes), optional("title", &R::title));
}

Value parsed(std::string_view text) {
  auto value = parse_strict(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : Value();
}

TEST(JsonRecord, DecodesByPresenceRule) {
  auto full = decode<Outer>(parsed(
      R"({"items":[{"id":"a","count":2}],"colour":"blue","limit":-3,"enabled":false,"mode":"careful","extra":[1]})"));
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->colour, "blue");  // member order is free
  EXPECT_EQ(full->limit, -3);
  EXPECT_FALSE(full->enabled);
  EXPECT_EQ(full->mode, Mode::kCareful);
  EXPECT_EQ(full->items, (std::vector<Inner>{{"a", 2}}));
  EXPECT_EQ(full->extra, Value::array({1}));

  // Optional and defaulted keys may be absent or null; defaults come from the record.
  for (const char* text : {R"({"colour":"red","items":[]})",
                           R"({"colour":"red","items":[],"limit":null,"enabled":null,"mode":null,"extra":null})"}) {
    auto sparse = decode<Outer>(parsed(text));
    ASSERT_TRUE(sparse.has_value()) << text << ": " << sparse.error();
    EXPECT_EQ(*sparse, (Outer{"red", std::nullopt, true, Mode::kFast, {}, Value()})) << text;
  }
}

TEST(JsonRecord, RefusesWithThePathOfTheProblem) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"items":[]})", "missing field `colour`"},
      {R"({"colour":null,"items":[]})", "colour: invalid type: null, expected a string"},
      {R"({"colour":"green","items":[]})", "colour: unknown value `green`"},
      {R"({"colour":"red","items":[],"other":1})", "unknown field `other`"},
      {R"({"colour":"red","items":[{"id":"a"}]})", "items[0]: missing field `count`"},
      {R"({"colour":"red","items":[{"id":"a","count":1},{"id":"b","count":-1}]})",
       "items[1].count: integer -1 is out of range for an unsigned 32-bit integer"},
      {R"({"colour":"red","items":[{"id":"a","count":4294967296}]})",
       "items[0].count: integer 4294967296 is out of range for an unsigned 32-bit integer"},
      {R"({"colour":"red","items":[{"id":"a","count":1.0}]})",
       "items[0].count: invalid type: floating point number, expected an unsigned 32-bit integer"},
      {R"({"colour":"red","items":[],"limit":"5"})", "limit: invalid type: string, expected a signed 64-bit integer"},
      {R"({"colour":"red","items":[],"mode":"slow"})", "mode: unknown value `slow`"},
      {R"("red")", "invalid type: string, expected an object or a list"},
  };
  for (const auto& c : cases) {
    auto decoded = decode<Outer>(parsed(c.text));
    ASSERT_FALSE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded.error(), c.error) << c.text;
  }
}

TEST(JsonRecord, ArrayFormTakesTheValuesInFieldOrder) {
  auto decoded = decode<Outer>(parsed(R"(["blue",7,false,"careful",[{"id":"x","count":1}],{"a":1}])"));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, (Outer{"blue", 7, false, Mode::kCareful, {{"x", 1}}, parsed(R"({"a":1})")}));

  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {R"(["red",null,null,null,[]])", true},   // trailing defaulted field left out
      {R"(["red"])", false},                     // the required items are missing
      {R"(["red",1,true,"fast",[],null,0])", false},  // more values than fields
      {R"([1,null,true,"fast",[]])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(decode<Outer>(parsed(c.text)).has_value(), c.ok) << c.text;
  // Only records that declare it accept the array form.
  EXPECT_FALSE(decode<Inner>(parsed(R"(["a",1])")).has_value());
}

TEST(JsonRecord, TaggedUnionsAndWrappers) {
  const Drawing drawing{{Circle{1.5}, Square{std::nullopt}, Polygon{"hexagon", 6}}, Label{"plan"}};
  const std::string text =
      R"({"shapes":[{"kind":"circle","radius":1.5},{"kind":"square","side":null},{"kind":"hexagon","corners":6}],"title":"plan"})";
  EXPECT_EQ(*to_compact(encode(drawing)), text);
  auto decoded = decode<Drawing>(parsed(text));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, drawing);

  // The tag may stand anywhere; an integer is a double's value.
  auto circle = decode<Shape>(parsed(R"({"radius":2,"kind":"circle"})"));
  ASSERT_TRUE(circle.has_value()) << circle.error();
  EXPECT_EQ(std::get<Circle>(*circle).radius, 2.0);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"radius":2})", "missing field `kind`"},
      {R"({"kind":"oval"})", "kind: unknown value `oval`"},
      {R"({"kind":7})", "kind: invalid type: integer, expected a string"},
      {R"({"kind":"circle","radius":2,"side":1})", "unknown field `side`"},
      {R"({"kind":"square","side":"1"})", "side: invalid type: string, expected a number"},
  };
  for (const auto& c : cases) {
    auto refused = decode<Shape>(parsed(c.text));
    ASSERT_FALSE(refused.has_value()) << c.text;
    EXPECT_EQ(refused.error(), c.error) << c.text;
  }
}

// The streaming writer gives exactly the canonical text of the encoded value, and stops at the
// first refusal of its sink.
TEST(JsonRecord, StreamingWriterMatchesTheCanonicalText) {
  const Outer outer{"red", std::nullopt, true, Mode::kCareful, {{"a\"b", 1}, {"\xc3\xa9", 2}},
                    parsed(R"({"z":[0.5,-0.0,18446744073709551615]})")};
  StringSink sink;
  ASSERT_TRUE(write(outer, sink).has_value());
  EXPECT_EQ(sink.text, *to_compact(encode(outer)));
  EXPECT_EQ(sink.text,
            R"({"colour":"red","limit":null,"enabled":true,"mode":"careful","items":[{"id":"a\"b","count":1},)"
            R"({"id":"é","count":2}],"extra":{"z":[0.5,-0.0,18446744073709551615]}})");

  CountingSink small(sink.text.size() - 1);
  auto refused = write(outer, small);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), WriteError::kSinkRefused);
  CountingSink exact(sink.text.size());
  EXPECT_TRUE(write(outer, exact).has_value());

  Outer invalid = outer;
  invalid.items[0].id = "\xff";
  StringSink unused;
  EXPECT_EQ(write(invalid, unused).error(), WriteError::kInvalidUtf8);
}

TEST(JsonRecord, DescriptionsNameEveryFieldAndType) {
  const TypeInfo& outer = type_of<Outer>();
  ASSERT_EQ(outer.kind, TypeKind::kRecord);
  EXPECT_EQ(outer.name, "Outer");
  EXPECT_TRUE(outer.accepts_array_form);
  ASSERT_EQ(outer.fields.size(), 6u);
  struct Expected {
    std::string_view key;
    Presence presence;
    TypeKind kind;
  };
  const Expected fields[] = {
      {"colour", Presence::kRequired, TypeKind::kString}, {"limit", Presence::kOptional, TypeKind::kNullable},
      {"enabled", Presence::kDefaulted, TypeKind::kBool}, {"mode", Presence::kDefaulted, TypeKind::kEnum},
      {"items", Presence::kRequired, TypeKind::kArray},   {"extra", Presence::kDefaulted, TypeKind::kJson},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(outer.fields[i].key, fields[i].key);
    EXPECT_EQ(outer.fields[i].presence, fields[i].presence) << fields[i].key;
    EXPECT_EQ(outer.fields[i].type->kind, fields[i].kind) << fields[i].key;
  }
  EXPECT_EQ(std::vector<std::string_view>(outer.fields[0].choices.begin(), outer.fields[0].choices.end()),
            (std::vector<std::string_view>{"red", "blue"}));
  EXPECT_EQ(outer.fields[1].type->element->kind, TypeKind::kInteger);
  EXPECT_TRUE(outer.fields[1].type->element->integer_signed);
  EXPECT_EQ(outer.fields[3].type->choices.size(), 2u);
  const TypeInfo& inner = *outer.fields[4].type->element;
  EXPECT_EQ(inner.name, "Inner");
  EXPECT_EQ(inner.fields[1].type->integer_bits, 32);
  EXPECT_FALSE(inner.fields[1].type->integer_signed);
  EXPECT_EQ(&inner, &type_of<Inner>());  // one description per type

  const TypeInfo& shape = *type_of<Drawing>().fields[0].type->element;
  ASSERT_EQ(shape.kind, TypeKind::kUnion);
  EXPECT_EQ(shape.tag_key, "kind");
  ASSERT_EQ(shape.alternatives.size(), 3u);
  EXPECT_EQ(shape.alternatives[0].tag, "circle");
  EXPECT_EQ(shape.alternatives[1].type->name, "Square");
  EXPECT_EQ(shape.alternatives[2].tag, "");  // Polygon holds "kind" itself
  EXPECT_EQ(shape.alternatives[2].type->fields[0].choices.size(), 2u);
  const TypeInfo& title = *type_of<Drawing>().fields[1].type->element;
  EXPECT_EQ(title.kind, TypeKind::kString);
  EXPECT_EQ(title.name, "Label");
}

TEST(JsonInteger, OneRuleForEveryWidth) {
  EXPECT_EQ(*integer_value<std::int64_t>(parsed("9223372036854775807")), INT64_MAX);
  EXPECT_EQ(integer_value<std::int64_t>(parsed("9223372036854775808")).error(), IntegerProblem::kOutOfRange);
  EXPECT_EQ(*integer_value<std::uint64_t>(parsed("18446744073709551615")), UINT64_MAX);
  EXPECT_EQ(*integer_value<std::uint64_t>(Value(std::int64_t{5})), 5u);  // built in code: signed
  EXPECT_EQ(integer_value<std::uint64_t>(Value(-1)).error(), IntegerProblem::kOutOfRange);
  EXPECT_EQ(*integer_value<std::int32_t>(parsed("-2147483648")), INT32_MIN);
  EXPECT_EQ(integer_value<std::int32_t>(parsed("-2147483649")).error(), IntegerProblem::kOutOfRange);
  EXPECT_EQ(integer_value<std::uint32_t>(parsed("4294967296")).error(), IntegerProblem::kOutOfRange);
  EXPECT_EQ(integer_value<std::int64_t>(parsed("1.0")).error(), IntegerProblem::kNotInteger);
  EXPECT_EQ(integer_value<std::int64_t>(parsed("1e2")).error(), IntegerProblem::kNotInteger);
  EXPECT_EQ(integer_value<std::int64_t>(parsed("\"1\"")).error(), IntegerProblem::kNotInteger);
  EXPECT_EQ(integer_value<std::int64_t>(parsed("true")).error(), IntegerProblem::kNotInteger);
}

}  // namespace varnel::json::record_test
