#pragma once

// Builders shared by the card content tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"

namespace varnel::study::cards::testing {

inline json::Value parse(std::string_view text) {
  auto value = json::parse_strict(text);
  EXPECT_TRUE(value.has_value()) << (value.has_value() ? "" : value.error()) << " in " << text;
  return value.has_value() ? *value : json::Value();
}

// A 32-digit identifier whose last digits are n, e.g. id(7) = "000...007". A prefix letter keeps
// identifiers of different roles apart.
inline std::string id(int n, char prefix = 'a') {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%c%031d", prefix, n);
  return buf;
}

inline json::Value text_node(std::string text) {
  json::Value node = json::Value::object();
  node["type"] = "text";
  node["text"] = std::move(text);
  return node;
}

inline json::Value paragraph(std::string text) {
  json::Value p = json::Value::object();
  p["type"] = "paragraph";
  if (!text.empty()) p["content"] = json::Value::array({text_node(std::move(text))});
  return p;
}

// {"type":"doc","content":[paragraph(text)]}
inline json::Value doc(std::string text) {
  json::Value d = json::Value::object();
  d["type"] = "doc";
  d["content"] = json::Value::array({paragraph(std::move(text))});
  return d;
}

inline json::Value image_doc(const std::string& asset_id) {
  return parse(R"({"type":"doc","content":[{"type":"image","attrs":{"assetId":")" + asset_id +
               R"(","src":"study-asset://)" + asset_id + R"("}}]})");
}

template <class T>
void expect_error(const Result<T>& result, std::string_view code, std::string_view message) {
  ASSERT_FALSE(result.has_value()) << "expected " << code << ": " << message;
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, message);
}

}  // namespace varnel::study::cards::testing
