#include "app/foundation/base64.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace varnel {
namespace {

using namespace std::literals;


TEST(StrictBase64, TableOfTexts) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QUJDRA==", "ABCD"},
      {"+/+/", "\xFB\xFF\xBF"s},
      {"AAAA", "\0\0\0"s},
      // Not canonical: the unused bits of a padded group are set.
      {"QR==", std::nullopt},
      {"QUJ=", std::nullopt},
      // Padding missing, short, misplaced or excessive.
      {"QQ", std::nullopt},
      {"QQ=", std::nullopt},
      {"Q===", std::nullopt},
      {"====", std::nullopt},
      {"QQ==QQ==", std::nullopt},
      {"QU=D", std::nullopt},
      {"=QUJ", std::nullopt},
      {"QUJDRA==A", std::nullopt},
      // Characters outside the alphabet.
      {"QUJD\n", std::nullopt},
      {" QUJD", std::nullopt},
      {"QU JD", std::nullopt},
      {"QUJ\0"s, std::nullopt},
      {"-_-_", std::nullopt},
      {"QUJ\xC3", std::nullopt},
      {"data:image/png;base64,QUJD", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_base64_strict(c.text), c.bytes) << testing::PrintToString(c.text);
  }
}

// Every byte string decodes back from its encoding, and setting an unused bit of a padded group
// (the lowest bit of the character before the padding) makes the text invalid: each byte string
// has exactly one text.
TEST(StrictBase64, RoundTripAndOneTextPerByteString) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(20240611);
  for (std::size_t length = 0; length <= 300; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string text = encode_base64(bytes);
    ASSERT_EQ(decode_base64_strict(text), bytes) << length;
    if (length % 3 == 0) continue;
    std::string altered = text;
    char& last = altered[text.find('=') - 1];
    last = alphabet[alphabet.find(last) ^ 1];
    EXPECT_EQ(decode_base64_strict(altered), std::nullopt) << text;
  }
}

// The encoder works in slices of 3 MiB; a longer input comes back whole.
TEST(StrictBase64, LongInputs) {
  std::string bytes(7 * (1u << 20) + 1, '\0');  // two bytes in the last group
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  const std::string text = encode_base64(bytes);
  ASSERT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
  EXPECT_TRUE(text.ends_with("="));
  EXPECT_EQ(text.find('='), text.size() - 1);
  EXPECT_EQ(decode_base64_strict(text), bytes);
}

}  // namespace
}  // namespace varnel
