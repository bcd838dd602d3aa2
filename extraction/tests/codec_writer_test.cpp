#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "support/hex.hpp"
#include "zembra/codec/codec.hpp"
#include "zembra/types/bounding_box.hpp"

namespace zembra::codec {
namespace {

using testing::hex;
using testing::to_hex;

std::string json_of(auto write) {
  std::string out;
  JsonWriter writer(out);
  write(writer);
  return out;
}

std::string msgpack_of(auto write) {
  std::vector<std::uint8_t> out;
  MsgpackWriter writer(out, RecordForm::Array);
  write(writer);
  return to_hex(out);
}

TEST(JsonWriter, StringsAreEscapedAndAlwaysValidUtf8) {
  struct Row {
    std::string input;
    std::string json;
  };
  const Row rows[] = {
      {"plain", R"("plain")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      // Undecodable bytes become U+FFFD, one per bad sequence; the good text around them stays.
      {"a\xFF" "b\xC3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // an encoded surrogate
  };
  for (const Row& row : rows) {
    EXPECT_EQ(json_of([&](JsonWriter& w) { w.string(row.input); }), row.json) << row.json;
  }
}

TEST(JsonWriter, FloatsUseTheShortestRoundTripFormWithAFractionOrExponent) {
  struct Row {
    double value;
    const char* json;
  };
  const Row rows[] = {
      {1.0, "1.0"},      {0.0, "0.0"},        {-0.0, "-0.0"},    {0.1, "0.1"},
      {-2.5, "-2.5"},    {1e20, "1e+20"},     {1e-7, "1e-07"},   {123456789012.0, "123456789012.0"},
      {0.30000000000000004, "0.30000000000000004"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const Row& row : rows) {
    const std::string text = json_of([&](JsonWriter& w) { w.float64(row.value); });
    EXPECT_EQ(text, row.json);
    if (std::isfinite(row.value)) {
      const auto back = from_json<double>(text);
      ASSERT_TRUE(back.ok()) << text;
      EXPECT_EQ(*back, row.value) << text;
    }
  }
  // A 32-bit float takes its own shortest form, not the digits of its 64-bit widening.
  EXPECT_EQ(json_of([](JsonWriter& w) { w.float32(0.1f); }), "0.1");
  EXPECT_EQ(json_of([](JsonWriter& w) { w.float32(0.5f); }), "0.5");
}

TEST(JsonWriter, PlacesCommasBetweenValuesAndMembers) {
  const std::string text = json_of([](JsonWriter& w) {
    w.begin_map();
    w.key("a");
    w.begin_array();
    w.unsigned_integer(1);
    w.signed_integer(-2);
    w.begin_map();
    w.end_map();
    w.null();
    w.end_array();
    w.key("b");
    w.bytes(std::vector<std::uint8_t>{0, 255});
    w.key("c");
    w.boolean(false);
    w.end_map();
  });
  EXPECT_EQ(text, R"({"a":[1,-2,{},null],"b":[0,255],"c":false})");
}

TEST(MsgpackWriter, IntegersTakeTheShortestForm) {
  struct Row {
    std::int64_t value;
    const char* bytes;
  };
  const Row rows[] = {
      {0, "00"},
      {127, "7f"},
      {128, "cc 80"},
      {255, "cc ff"},
      {256, "cd 01 00"},
      {65535, "cd ff ff"},
      {65536, "ce 00 01 00 00"},
      {4294967295, "ce ff ff ff ff"},
      {4294967296, "cf 00 00 00 01 00 00 00 00"},
      {-1, "ff"},
      {-32, "e0"},
      {-33, "d0 df"},
      {-128, "d0 80"},
      {-129, "d1 ff 7f"},
      {-32768, "d1 80 00"},
      {-32769, "d2 ff ff 7f ff"},
      {-2147483648LL, "d2 80 00 00 00"},
      {-2147483649LL, "d3 ff ff ff ff 7f ff ff ff"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(msgpack_of([&](MsgpackWriter& w) { w.signed_integer(row.value); }), row.bytes) << row.value;
  }
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.unsigned_integer(UINT64_MAX); }), "cf ff ff ff ff ff ff ff ff");
}

TEST(MsgpackWriter, LengthHeadersTakeTheShortestForm) {
  const auto str_header = [](std::size_t n) {
    return msgpack_of([&](MsgpackWriter& w) { w.string(std::string(n, 'x')); }).substr(0, 8);
  };
  EXPECT_EQ(str_header(0), "a0");
  EXPECT_EQ(str_header(31).substr(0, 2), "bf");
  EXPECT_EQ(str_header(32).substr(0, 5), "d9 20");
  EXPECT_EQ(str_header(255).substr(0, 5), "d9 ff");
  EXPECT_EQ(str_header(256).substr(0, 8), "da 01 00");
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.string(std::string(65536, 'x')); }).substr(0, 14),
            "db 00 01 00 00");

  // bin has no fix form: an empty buffer is bin 8 of length 0.
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.bytes({}); }), "c4 00");
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.bytes(std::vector<std::uint8_t>(256, 7)); }).substr(0, 8),
            "c5 01 00");

  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.begin_array(15); }), "9f");
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.begin_array(16); }), "dc 00 10");
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.begin_array(65536); }), "dd 00 01 00 00");
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.begin_map(15); }), "8f");
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.begin_map(16); }), "de 00 10");

  // Floats keep their width, whole numbers included.
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.float64(1.0); }), "cb 3f f0 00 00 00 00 00 00");
  EXPECT_EQ(msgpack_of([](MsgpackWriter& w) { w.float32(0.5f); }), "ca 3f 00 00 00");
}

// A sink that accepts a fixed number of bytes, then refuses.
class LimitedSink final : public ByteSink {
 public:
  explicit LimitedSink(std::size_t limit) : limit_(limit) {}
  Status write(std::span<const std::uint8_t> bytes) override {
    ++calls_;
    if (received_.size() + bytes.size() > limit_) return ZembraError::io_from_errno(28);  // ENOSPC
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    return {};
  }
  const std::vector<std::uint8_t>& received() const { return received_; }
  int calls() const { return calls_; }

 private:
  std::size_t limit_;
  std::vector<std::uint8_t> received_;
  int calls_ = 0;
};

TEST(MsgpackWriter, FallibleFlavourWritesTheSameBytesAndStopsAtTheSinksFirstRefusal) {
  const types::BoundingBox box{1, 2, 3, 4};
  const auto buffered = to_msgpack(box, RecordForm::Map);
  ASSERT_TRUE(buffered.ok());

  LimitedSink roomy(1000);
  MsgpackWriter to_roomy(roomy, RecordForm::Map);
  ASSERT_TRUE(write_msgpack(to_roomy, box).ok());
  EXPECT_EQ(roomy.received(), *buffered);

  LimitedSink tight(10);
  MsgpackWriter to_tight(tight, RecordForm::Map);
  const Status status = write_msgpack(to_tight, box);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind(), ErrorKind::Io);
  EXPECT_EQ(status.error().io_code().value(), 28);
  // The accepted bytes are a prefix of the full encoding, and nothing was offered after the refusal.
  EXPECT_LE(tight.received().size(), 10u);
  EXPECT_TRUE(std::equal(tight.received().begin(), tight.received().end(), buffered->begin()));
  const int calls_at_failure = tight.calls();
  to_tight.string("more");
  EXPECT_EQ(tight.calls(), calls_at_failure);
}

TEST(BoundingBoxCodec, WritesTheFourCornersInOrderInEveryForm) {
  const types::BoundingBox box{1, 2, 3, 4};
  EXPECT_EQ(*to_json(box), R"({"x0":1.0,"y0":2.0,"x1":3.0,"y1":4.0})");
  EXPECT_EQ(to_hex(*to_msgpack(box, RecordForm::Map)),
            "84 a2 78 30 cb 3f f0 00 00 00 00 00 00 a2 79 30 cb 40 00 00 00 00 00 00 00 "
            "a2 78 31 cb 40 08 00 00 00 00 00 00 a2 79 31 cb 40 10 00 00 00 00 00 00");
  EXPECT_EQ(to_hex(*to_msgpack(box, RecordForm::Array)),
            "94 cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 "
            "cb 40 08 00 00 00 00 00 00 cb 40 10 00 00 00 00 00 00");

  // Not a number: null in JSON (which then does not read back), unchanged in MessagePack.
  const types::BoundingBox nan_box{std::nan(""), 2, 3, 4};
  EXPECT_EQ(*to_json(nan_box), R"({"x0":null,"y0":2.0,"x1":3.0,"y1":4.0})");
  EXPECT_FALSE(from_json<types::BoundingBox>(*to_json(nan_box)).ok());
  const auto back = from_msgpack<types::BoundingBox>(*to_msgpack(nan_box, RecordForm::Array));
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(std::isnan(back->x0));
  EXPECT_EQ(back->y1, 4);
}

}  // namespace
}  // namespace zembra::codec
