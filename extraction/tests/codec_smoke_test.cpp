#include <gtest/gtest.h>

#include "zembra/codec/codec.hpp"
#include "zembra/types/bounding_box.hpp"

namespace zembra {
namespace {
TEST(CodecSmoke, BoundingBox) {
  types::BoundingBox box{1, 2, 3, 4};
  auto json = codec::to_json(box);
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json, R"({"x0":1.0,"y0":2.0,"x1":3.0,"y1":4.0})");
  auto back = codec::from_json<types::BoundingBox>(R"({"x0":1,"y0":2,"x1":3})");
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().message(), "missing field `y1` at line 1 column 22");
}
}  // namespace
}  // namespace zembra
