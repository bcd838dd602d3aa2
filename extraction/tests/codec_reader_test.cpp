#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hex.hpp"
#include "zembra/codec/codec.hpp"
#include "zembra/core/config/ocr.hpp"
#include "zembra/types/bounding_box.hpp"
#include "zembra/types/ocr_elements.hpp"

namespace zembra::codec::sample {

// A record that uses every field rule of the tables.
struct Sample {
  std::string name;                                     // required; also read as "title"
  std::optional<std::uint32_t> page;                    // absent when missing; left out when absent
  std::vector<std::string> tags;                        // empty when missing; a defaulted array position
  types::OcrElementLevel level = types::OcrElementLevel::Line;  // "line" when missing; defaulted in arrays
  std::uint8_t small = 0;                               // required
  std::optional<std::string> note;                      // a defaulted trailing array position

  bool operator==(const Sample&) const = default;
};

// A tagged union whose alternatives have fields.
struct Shape {
  // No member initialisers in the first alternative: the union's default constructor is checked
  // before the enclosing type is complete. Value-initialisation zeroes the members anyway.
  struct Rectangle {
    std::uint32_t left, top, width, height;
    bool operator==(const Rectangle&) const = default;
  };
  struct Points {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points;
    types::OcrElementLevel level = types::OcrElementLevel::Line;
    bool operator==(const Points&) const = default;
  };
  std::variant<Rectangle, Points> choice;
  bool operator==(const Shape&) const = default;
};

// A record holding a union, to read unions nested in records.
struct Drawing {
  std::string label;
  Shape shape;
  bool operator==(const Drawing&) const = default;
};

}  // namespace zembra::codec::sample

namespace zembra::codec {

template <>
inline constexpr auto record_table<sample::Sample> = record<sample::Sample>(
    "Sample", field("name", &sample::Sample::name).alias("title"),
    field("page", &sample::Sample::page).skip_if_absent(),
    field("tags", &sample::Sample::tags).skip_if_empty().or_default_in_array(),
    field("level", &sample::Sample::level).or_default_in_array().or_default(+[] { return types::OcrElementLevel::Line; }),
    field("small", &sample::Sample::small), field("note", &sample::Sample::note).skip_if_absent().or_default_in_array());

template <>
inline constexpr auto record_table<sample::Shape::Rectangle> =
    record<sample::Shape::Rectangle>("Shape::Rectangle", field("left", &sample::Shape::Rectangle::left),
                                     field("top", &sample::Shape::Rectangle::top),
                                     field("width", &sample::Shape::Rectangle::width),
                                     field("height", &sample::Shape::Rectangle::height))
        .variant();
template <>
inline constexpr auto record_table<sample::Shape::Points> =
    record<sample::Shape::Points>("Shape::Points", field("points", &sample::Shape::Points::points),
                                  field("level", &sample::Shape::Points::level).or_default())
        .variant();
template <>
inline constexpr auto union_table<sample::Shape> =
    tagged_union("Shape", "type", &sample::Shape::choice, {"rectangle", "points"});

template <>
inline constexpr auto record_table<sample::Drawing> = record<sample::Drawing>(
    "Drawing", field("label", &sample::Drawing::label), field("shape", &sample::Drawing::shape));

namespace {

using sample::Drawing;
using sample::Sample;
using sample::Shape;
using testing::hex;
using testing::to_hex;

template <class T>
std::string json_error(std::string_view text) {
  const auto result = from_json<T>(text);
  if (result.ok()) return "(read)";
  return result.error().message();
}

template <class T>
std::string msgpack_error(std::string_view bytes_hex) {
  const auto result = from_msgpack<T>(hex(bytes_hex));
  if (result.ok()) return "(read)";
  return result.error().message();
}

TEST(CodecReader, JsonRecordRowsGiveTheExactErrors) {
  struct Row {
    const char* json;
    const char* error;  // "(read)" when the input reads
  };
  const Row rows[] = {
      {R"({"x0":1,"y0":2,"x1":3,"y1":4})", "(read)"},
      {R"({"x0":1,"y0":2,"x1":3})", "missing field `y1` at line 1 column 22"},
      {R"([1,2,3])", "invalid length 3, expected struct BoundingBox with 4 elements at line 1 column 7"},
      {R"([1,2,3,4,5])", "trailing characters at line 1 column 9"},
      {R"("a")", "invalid type: string \"a\", expected struct BoundingBox at line 1 column 3"},
      {R"(true)", "invalid type: boolean `true`, expected struct BoundingBox at line 1 column 4"},
      {R"(null)", "invalid type: null, expected struct BoundingBox at line 1 column 4"},
      {R"({"x0":1,"x0":2})", "duplicate field `x0` at line 1 column 13"},
      {R"({"x0":"1","y0":2,"x1":3,"y1":4})", "invalid type: string \"1\", expected f64 at line 1 column 9"},
      {R"({"x0":null,"y0":2,"x1":3,"y1":4})", "invalid type: null, expected f64 at line 1 column 10"},
      // An unrecognised key is skipped whatever its value holds.
      {R"({"x0":1,"extra":{"a":[1,{"b":null}],"c":"}"},"y0":2,"x1":3,"y1":4})", "(read)"},
      {"{\"x0\":1,\n\"y0\":2,\n\"x1\":3}", "missing field `y1` at line 3 column 7"},
  };
  for (const Row& row : rows) EXPECT_EQ(json_error<types::BoundingBox>(row.json), row.error) << row.json;

  const auto box = from_json<types::BoundingBox>(R"({"y1":4,"x1":3,"y0":2,"x0":1})");
  ASSERT_TRUE(box.ok());
  EXPECT_EQ(*box, (types::BoundingBox{1, 2, 3, 4}));
}

TEST(CodecReader, JsonSyntaxRowsGiveTheExactErrors) {
  struct Row {
    const char* json;
    const char* error;
  };
  const Row rows[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"+1", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 1"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 2"},
  };
  for (const Row& row : rows) EXPECT_EQ(json_error<JsonValue>(row.json), row.error) << row.json;

  // Escapes, surrogate pairs and tiny numbers read.
  const auto value = from_json<JsonValue>(R"(["\u00e9\ud83d\ude00\n\/", 1e-400, -0, 18446744073709551616])");
  ASSERT_TRUE(value.ok());
  const auto& items = *value->as_array();
  EXPECT_EQ(*items[0].as_string(), "\xC3\xA9\xF0\x9F\x98\x80\n/");
  EXPECT_EQ(*items[1].as_double(), 0.0);
  EXPECT_EQ(items[2], JsonValue(std::uint64_t{0}));
  EXPECT_EQ(*items[3].as_double(), 18446744073709551616.0);
}

TEST(CodecReader, MsgpackKeysNameFieldsByNameBytesOrPosition) {
  struct Row {
    const char* bytes;
    const char* error;
  };
  const Row rows[] = {
      // Key 0 sets x0; the rest by name.
      {"84 00 01 a2 79 30 02 a2 78 31 03 a2 79 31 04", "(read)"},
      // A bin key naming y0.
      {"84 a2 78 30 01 c4 02 79 30 02 a2 78 31 03 a2 79 31 04", "(read)"},
      // A key equal to the number of positions names nothing and is skipped with its value.
      {"85 04 92 01 c0 a2 78 30 01 a2 79 30 02 a2 78 31 03 a2 79 31 04", "(read)"},
      // Any unsigned form names a position outside tagged unions.
      {"84 cd 00 00 01 a2 79 30 02 a2 78 31 03 a2 79 31 04", "(read)"},
      {"84 ff 01 a2 79 30 02 a2 78 31 03 a2 79 31 04", "invalid type: integer `-1`, expected field identifier"},
      {"84 c3 01 a2 79 30 02 a2 78 31 03 a2 79 31 04", "invalid type: boolean `true`, expected field identifier"},
      {"84 c0 01 a2 79 30 02 a2 78 31 03 a2 79 31 04", "invalid type: unit value, expected field identifier"},
      {"84 90 01 a2 79 30 02 a2 78 31 03 a2 79 31 04", "invalid type: sequence, expected field identifier"},
      // The same field by name and by position.
      {"84 a2 78 30 01 00 02 a2 78 31 03 a2 79 31 04", "duplicate field `x0`"},
      {"83 a2 78 30 01 a2 79 30 02 a2 78 31 03", "missing field `y1`"},
      {"93 01 02 03", "invalid length 3, expected struct BoundingBox with 4 elements"},
      {"95 01 02 03 04 05", "invalid length 5, expected struct BoundingBox with 4 elements"},
      {"a1 61", "invalid type: string \"a\", expected struct BoundingBox"},
      // A bin in a record's place is an array of its bytes: four small integers make a rectangle.
      {"c4 04 01 02 03 04", "(read)"},
      {"c4 03 01 02 03", "invalid length 3, expected struct BoundingBox with 4 elements"},
      // Ends inside a value; a marker MessagePack never uses.
      {"84 a2 78 30 cb 3f f0", "unexpected end of input"},
      {"c1", "invalid MessagePack marker 0xc1"},
      {"94 01 02 03 04 05", "trailing bytes after the value"},
  };
  for (const Row& row : rows) EXPECT_EQ(msgpack_error<types::BoundingBox>(row.bytes), row.error) << row.bytes;

  const auto from_bin = from_msgpack<types::BoundingBox>(hex("c4 04 01 02 03 04"));
  ASSERT_TRUE(from_bin.ok());
  EXPECT_EQ(*from_bin, (types::BoundingBox{1, 2, 3, 4}));
}

TEST(CodecReader, FieldRulesOfTheSampleRecord) {
  struct Row {
    const char* json;
    const char* error;
  };
  const Row rows[] = {
      {R"({"name":"n","small":1})", "(read)"},
      {R"({"title":"n","small":1})", "(read)"},
      {R"({"name":"n","title":"m","small":1})", "duplicate field `name` at line 1 column 20"},
      {R"({"small":1})", "missing field `name` at line 1 column 11"},
      {R"({"name":"n","small":300})", "invalid value: integer `300`, expected u8 at line 1 column 23"},
      {R"({"name":"n","small":-1})", "invalid value: integer `-1`, expected u8 at line 1 column 22"},
      {R"({"name":"n","small":1.5})", "invalid type: floating point `1.5`, expected u8 at line 1 column 23"},
      {R"({"name":"n","small":1,"level":"row"})",
       "unknown variant `row`, expected one of `word`, `line`, `block`, `page` at line 1 column 35"},
      {R"({"name":"n","small":1,"level":7})", "expected value at line 1 column 31"},
      {R"({"name":"n","small":1,"page":null})", "(read)"},
      // Array form: the trailing note is defaulted, the required small is not. The error names the
      // position of the first missing required field, not the count of elements found.
      {R"(["n",null,[],"word",2])", "(read)"},
      {R"(["n",null,[],"word"])", "invalid length 4, expected struct Sample with 6 elements at line 1 column 20"},
      {R"(["n",null])", "invalid length 4, expected struct Sample with 6 elements at line 1 column 10"},
      {R"(["n"])", "invalid length 1, expected struct Sample with 6 elements at line 1 column 5"},
  };
  for (const Row& row : rows) EXPECT_EQ(json_error<Sample>(row.json), row.error) << row.json;

  const auto defaults = from_json<Sample>(R"({"name":"n","small":1})");
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(*defaults, (Sample{"n", std::nullopt, {}, types::OcrElementLevel::Line, 1, std::nullopt}));
  const auto short_array = from_json<Sample>(R"(["n",7,["t"],{"block":null},2])");
  ASSERT_TRUE(short_array.ok());
  EXPECT_EQ(*short_array, (Sample{"n", 7, {"t"}, types::OcrElementLevel::Block, 2, std::nullopt}));

  // A bin in a record's place fails on the first field that is not an integer.
  EXPECT_EQ(msgpack_error<Sample>("c4 02 01 02"), "invalid type: integer `1`, expected a string");
}

TEST(CodecReader, WriteRulesAndRoundTripsInEveryForm) {
  const Sample absent{"n", std::nullopt, {}, types::OcrElementLevel::Word, 5, std::nullopt};
  // Only the always-written fields: JSON and the map form leave the others out.
  EXPECT_EQ(*to_json(absent), R"({"name":"n","level":"word","small":5})");
  EXPECT_EQ(to_hex(*to_msgpack(absent, RecordForm::Map)),
            "83 a4 6e 61 6d 65 a1 6e a5 6c 65 76 65 6c a4 77 6f 72 64 a5 73 6d 61 6c 6c 05");
  // The array form keeps every position: nil for absent values, [] for the empty list.
  EXPECT_EQ(to_hex(*to_msgpack(absent, RecordForm::Array)), "96 a1 6e c0 90 a4 77 6f 72 64 05 c0");

  const Sample full{"n", 9, {"a", "b"}, types::OcrElementLevel::Page, 200, "x"};
  for (const Sample& value : {absent, full}) {
    EXPECT_EQ(*from_json<Sample>(*to_json(value)), value);
    EXPECT_EQ(*from_msgpack<Sample>(*to_msgpack(value, RecordForm::Map)), value);
    EXPECT_EQ(*from_msgpack<Sample>(*to_msgpack(value, RecordForm::Array)), value);
  }

  // Byte buffers: [] and bin 8 of length 0; read back from either, and from a JSON string.
  const std::vector<std::uint8_t> empty;
  EXPECT_EQ(*to_json(empty), "[]");
  EXPECT_EQ(to_hex(*to_msgpack(empty, RecordForm::Array)), "c4 00");
  EXPECT_EQ(*from_json<std::vector<std::uint8_t>>(R"([1,255])"), (std::vector<std::uint8_t>{1, 255}));
  EXPECT_EQ(*from_json<std::vector<std::uint8_t>>(R"("ab")"), (std::vector<std::uint8_t>{'a', 'b'}));
  EXPECT_EQ(json_error<std::vector<std::uint8_t>>("[256]"), "invalid value: integer `256`, expected u8 at line 1 column 4");
  EXPECT_EQ(*from_msgpack<std::vector<std::uint8_t>>(hex("92 01 cc ff")), (std::vector<std::uint8_t>{1, 255}));

  // Text from a bin only when it is UTF-8.
  EXPECT_EQ(*from_msgpack<std::string>(hex("c4 02 68 69")), "hi");
  EXPECT_EQ(msgpack_error<std::string>("c4 01 ff"), "invalid value: byte array, expected a string");
}

TEST(CodecReader, FieldlessEnumerationsByNameIndexOrOneEntryMap) {
  using types::OcrElementLevel;
  struct Row {
    const char* bytes;
    const char* error;
  };
  const Row rows[] = {
      {"a4 77 6f 72 64", "(read)"},              // "word"
      {"c4 04 77 6f 72 64", "(read)"},           // bin "word"
      {"03", "(read)"},                          // index 3
      {"04", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {"81 a4 6c 69 6e 65 c0", "(read)"},        // {"line": nil}
      {"81 01 c0", "(read)"},                    // {1: nil}
      {"82 a4 6c 69 6e 65 c0 a4 77 6f 72 64 c0", "invalid length 2, expected map with a single key"},
      {"81 a4 6c 69 6e 65 01", "invalid type: integer `1`, expected unit variant"},
      {"81 c3 c0", "invalid type: boolean `true`, expected variant identifier"},
      {"c3", "invalid type: boolean `true`, expected enum OcrElementLevel"},
      {"90", "invalid type: sequence, expected enum OcrElementLevel"},
      {"a4 4c 69 6e 65", "unknown variant `Line`, expected one of `word`, `line`, `block`, `page`"},
  };
  for (const Row& row : rows) EXPECT_EQ(msgpack_error<OcrElementLevel>(row.bytes), row.error) << row.bytes;
  EXPECT_EQ(*from_msgpack<OcrElementLevel>(hex("81 01 c0")), OcrElementLevel::Line);
  EXPECT_EQ(*from_json<OcrElementLevel>(R"({"page":null})"), OcrElementLevel::Page);
  EXPECT_EQ(json_error<OcrElementLevel>(R"({"page":1})"),
            "invalid type: integer `1`, expected unit variant at line 1 column 9");
  EXPECT_EQ(json_error<OcrElementLevel>(R"({"page":null,"line":null})"),
            "invalid value: map, expected map with a single key at line 1 column 20");
}

TEST(CodecReader, TaggedUnionsFindTheirTagAnywhere) {
  struct Row {
    const char* json;
    const char* error;
  };
  const Row rows[] = {
      {R"({"type":"rectangle","left":1,"top":2,"width":3,"height":4})", "(read)"},
      {R"({"left":1,"top":2,"type":"rectangle","width":3,"height":4,"extra":[{}]})", "(read)"},
      {R"(["rectangle",1,2,3,4])", "(read)"},
      {R"({"type":"points","points":[[1,2],[3,4]]})", "(read)"},
      {R"({"left":1})", "missing field `type` at line 1 column 10"},
      {R"([])", "missing field `type` at line 1 column 2"},
      {R"({"type":"points","type":"points","points":[]})", "duplicate field `type` at line 1 column 45"},
      {R"({"type":"circle"})", "unknown variant `circle`, expected one of `rectangle`, `points` at line 1 column 17"},
      {R"({"type":1,"points":[]})", "invalid type: integer `1`, expected variant identifier at line 1 column 22"},
      {R"({"type":"rectangle","left":1,"top":2,"width":3})", "missing field `height` at line 1 column 47"},
      {R"(["rectangle",1,2,3,4,5])",
       "invalid length 5, expected 4 elements in sequence at line 1 column 23"},
      {R"(["rectangle",1,2])",
       "invalid length 2, expected struct variant Shape::Rectangle with 4 elements at line 1 column 17"},
      {R"("rectangle")", "invalid type: string \"rectangle\", expected internally tagged enum Shape at line 1 column 11"},
  };
  for (const Row& row : rows) EXPECT_EQ(json_error<Shape>(row.json), row.error) << row.json;

  const auto shape = from_json<Shape>(R"({"left":1,"top":2,"type":"rectangle","width":3,"height":4})");
  ASSERT_TRUE(shape.ok());
  EXPECT_EQ(*shape, (Shape{Shape::Rectangle{1, 2, 3, 4}}));

  // Both forms write the tag first and read back.
  const Shape points{Shape::Points{{{1, 2}, {3, 4}}, types::OcrElementLevel::Word}};
  EXPECT_EQ(*to_json(points), R"({"type":"points","points":[[1,2],[3,4]],"level":"word"})");
  EXPECT_EQ(to_hex(*to_msgpack(points, RecordForm::Array)),
            "93 a6 70 6f 69 6e 74 73 92 92 01 02 92 03 04 a4 77 6f 72 64");
  for (const auto form : {RecordForm::Map, RecordForm::Array})
    EXPECT_EQ(*from_msgpack<Shape>(*to_msgpack(points, form)), points);
}

TEST(CodecReader, InsideATaggedUnionOnlySomeKeyFormsNamePositions) {
  // {"type": "rectangle", 0: 1, 1: 2, 2: 3, 3: 4} with key 3 in different unsigned forms.
  const std::string head = "85 a4 74 79 70 65 a9 72 65 63 74 61 6e 67 6c 65 00 01 01 02 02 03 ";
  EXPECT_EQ(msgpack_error<Shape>(head + "03 04"), "(read)");
  EXPECT_EQ(msgpack_error<Shape>(head + "cc 03 04"), "(read)");
  EXPECT_EQ(msgpack_error<Shape>(head + "cf 00 00 00 00 00 00 00 03 04"), "(read)");
  EXPECT_EQ(msgpack_error<Shape>(head + "cd 00 03 04"), "invalid type: integer `3`, expected field identifier");
  EXPECT_EQ(msgpack_error<Shape>(head + "ce 00 00 00 03 04"), "invalid type: integer `3`, expected field identifier");
  // Outside a union the same uint 16 key names position 3.
  EXPECT_EQ(msgpack_error<types::BoundingBox>("84 00 01 01 02 02 03 cd 00 03 04"), "(read)");

  // The tag by index; a bin in a nested record's place is refused inside the union.
  EXPECT_EQ(msgpack_error<Shape>("95 00 01 02 03 04"), "(read)");
  EXPECT_EQ(msgpack_error<Shape>("95 02 01 02 03 04"), "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(msgpack_error<Drawing>("92 a1 64 c4 02 00 01"), "invalid type: byte array, expected internally tagged enum Shape");
  EXPECT_EQ(msgpack_error<Shape>("92 01 c4 01 05"), "invalid type: byte array, expected a sequence");
  EXPECT_EQ(msgpack_error<Shape>("96 00 01 02 03 04 05"), "invalid length 5, expected 4 elements in sequence");
  // A union inside a record, its tag given by index.
  EXPECT_EQ(*from_msgpack<Drawing>(hex("92 a1 64 95 00 01 02 03 04")),
            (Drawing{"d", Shape{Shape::Rectangle{1, 2, 3, 4}}}));
  // Fieldless enumerations inside a union are a string or a one-entry map only, never an index.
  const std::string points = "93 01 90 ";
  EXPECT_EQ(*from_msgpack<Shape>(hex(points + "a5 62 6c 6f 63 6b")), (Shape{Shape::Points{{}, types::OcrElementLevel::Block}}));
  EXPECT_EQ(*from_msgpack<Shape>(hex(points + "81 a4 70 61 67 65 c0")), (Shape{Shape::Points{{}, types::OcrElementLevel::Page}}));
  EXPECT_EQ(msgpack_error<Shape>(points + "02"), "invalid type: integer `2`, expected string or map");
  EXPECT_EQ(msgpack_error<Shape>(points + "c4 04 77 6f 72 64"), "invalid type: byte array, expected string or map");
  EXPECT_EQ(msgpack_error<Shape>(points + "82 a4 70 61 67 65 c0 a4 6c 69 6e 65 c0"),
            "invalid value: map, expected map with a single key");
}

TEST(CodecReader, NestingLimits) {
  const auto nested_json = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(from_json<JsonValue>(nested_json(127)).ok());
  EXPECT_EQ(json_error<JsonValue>(nested_json(128)), "recursion limit exceeded at line 1 column 128");
  // Skipped values count as much as read ones.
  EXPECT_EQ(json_error<types::BoundingBox>("{\"skip\":" + nested_json(127) + "}"),
            "recursion limit exceeded at line 1 column 135");
  EXPECT_EQ(json_error<Shape>("{\"x\":" + nested_json(127) + "}"), "recursion limit exceeded at line 1 column 132");

  const auto nested_msgpack = [](int levels) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(levels), 0x91);
    bytes.back() = 0x90;
    return bytes;
  };
  EXPECT_TRUE(from_msgpack<JsonValue>(nested_msgpack(1023)).ok());
  const auto too_deep = from_msgpack<JsonValue>(nested_msgpack(1024));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().message(), "depth limit exceeded");
  EXPECT_EQ(codec_error_kind(too_deep.error()), CodecErrorKind::DepthLimit);
  auto skipped = hex("81 a4 73 6b 69 70");  // {"skip": <deep>}
  const auto deep = nested_msgpack(1023);
  skipped.insert(skipped.end(), deep.begin(), deep.end());
  EXPECT_EQ(from_msgpack<types::BoundingBox>(skipped).error().message(), "depth limit exceeded");

  // A million levels stop at the limit, far from the end of the stack.
  EXPECT_EQ(codec_error_kind(from_json<JsonValue>(std::string(1'000'000, '[')).error()), CodecErrorKind::DepthLimit);
  EXPECT_EQ(codec_error_kind(from_json<Shape>("{\"a\":" + std::string(1'000'000, '[')).error()),
            CodecErrorKind::DepthLimit);
  EXPECT_EQ(from_msgpack<JsonValue>(std::vector<std::uint8_t>(1'000'000, 0x91)).error().message(),
            "depth limit exceeded");
  // Maps whose keys are maps: buffered for the union's tag, through the same limit.
  EXPECT_EQ(from_msgpack<Shape>(std::vector<std::uint8_t>(1'000'000, 0x81)).error().message(),
            "depth limit exceeded");
}

TEST(CodecReader, LengthPrefixesBeyondTheInputFailBeforeAnythingIsReserved) {
  // 4 GiB - 1 announced, a few bytes present.
  const char* rows[] = {
      "db ff ff ff ff 61 62",  // str 32
      "c6 ff ff ff ff 61 62",  // bin 32
      "dd ff ff ff ff 01 02",  // array 32
      "df ff ff ff ff 01 02",  // map 32
      "c9 ff ff ff ff 01 02",  // ext 32
      "dc ff ff 01",           // array 16
      "83 01",                 // a map of three entries holding two bytes
  };
  for (const char* row : rows) {
    // The reader refuses the header itself, so no reader of lists, maps or texts ever sees the count.
    const auto bytes = hex(row);
    MsgpackSource source(bytes);
    const auto head = source.next_value();
    ASSERT_FALSE(head.ok()) << row;
    EXPECT_EQ(head.error().message(), "unexpected end of input") << row;
    EXPECT_EQ(msgpack_error<std::vector<std::uint64_t>>(row), "unexpected end of input") << row;
    EXPECT_EQ(msgpack_error<JsonValue>(row), "unexpected end of input") << row;
  }
}

TEST(CodecReader, FreeFormValuesKeepOrderAndKinds) {
  const auto value = from_json<JsonValue>(R"({"b":1,"a":[true,null,-2,2.5,"x"],"b":{"c":{}}})");
  ASSERT_TRUE(value.ok());
  // A repeated key keeps its first position and its last value.
  EXPECT_EQ(*to_json(*value), R"({"b":{"c":{}},"a":[true,null,-2,2.5,"x"]})");
  EXPECT_EQ(to_hex(*to_msgpack(*value, RecordForm::Array)),
            "82 a1 62 81 a1 63 80 a1 61 95 c3 c0 fe cb 40 04 00 00 00 00 00 00 a1 78");
  EXPECT_EQ(*from_msgpack<JsonValue>(*to_msgpack(*value, RecordForm::Array)), *value);
  EXPECT_EQ(msgpack_error<JsonValue>("81 01 02"), "invalid type: integer `1`, expected a string");
}

}  // namespace
}  // namespace zembra::codec
