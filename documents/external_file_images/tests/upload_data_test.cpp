#include "documents/external_file_images/upload_data.hpp"

#include <gtest/gtest.h>

#include "app/foundation/base64.hpp"

#include <string>

namespace varnel::documents::external_file_images {
namespace {


// The message of a refusal, or "ok" with the decoded length.
template <class T>
std::string outcome(const Result<T>& result) {
  if (!result) {
    EXPECT_EQ(result.error().code, "invalid_image_upload");
    return result.error().message;
  }
  if constexpr (std::is_same_v<T, std::string>) {
    return "ok " + std::to_string(result->size());
  } else {
    return "ok";
  }
}

constexpr const char* kSize = "Use a nonempty still image no larger than 25 MB.";
constexpr const char* kWholeBase64 = "The image transfer is not valid base64.";
constexpr const char* kChunkTooLong = "The image upload chunk exceeds the bounded transfer size.";
constexpr const char* kChunkBase64 = "The image upload chunk is not valid base64.";
constexpr const char* kChunkBounds = "The image upload chunk is outside the expected file bounds.";

TEST(ImageUploadData, WholeUploadText) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", kSize},
      {"one byte", "QQ==", "ok 1"},
      {"white space", "QQ== ", kWholeBase64},
      {"line break inside", "QUJD\nREVG", kWholeBase64},
      {"data URL", "data:image/png;base64,iVBORw0KGgo=", kWholeBase64},
      {"URL-safe alphabet", "-_-_", kWholeBase64},
      {"missing padding", "QQ", kWholeBase64},
      {"non-canonical trailing bits", "QR==", kWholeBase64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(decode_image_upload(c.text)), c.expected) << c.what;
  }
}

// The largest text is the base64 length of 25 MiB; it can also carry one byte more, which the
// byte count refuses when the bytes are staged.
TEST(ImageUploadData, WholeUploadLimits) {
  const std::string largest = encode_base64(std::string(kMaxImageBytes, '\x5A'));
  ASSERT_EQ(largest.size(), kMaxWholeBase64Chars);
  Result<std::string> decoded = decode_image_upload(largest);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), kMaxImageBytes);
  EXPECT_TRUE(check_image_byte_count(decoded->size()).has_value());

  const std::string one_more = encode_base64(std::string(kMaxImageBytes + 1, '\x5A'));
  ASSERT_EQ(one_more.size(), kMaxWholeBase64Chars);
  decoded = decode_image_upload(one_more);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(outcome(check_image_byte_count(decoded->size())), kSize);

  EXPECT_EQ(outcome(decode_image_upload(std::string(kMaxWholeBase64Chars + 4, 'A'))), kSize);
  EXPECT_EQ(outcome(check_image_byte_count(0)), kSize);
  EXPECT_EQ(outcome(check_image_byte_count(1)), "ok");
}

TEST(ImageUploadData, ChunkPosition) {
  struct Case {
    std::int64_t total;
    std::int64_t offset;
    std::string expected;
  };
  const auto max = static_cast<std::int64_t>(kMaxImageBytes);
  const Case cases[] = {
      {-1, 0, "The image upload size is invalid."},
      {-1, -1, "The image upload size is invalid."},
      {10, -1, "The image upload offset is invalid."},
      {0, 0, kSize},
      {max + 1, 0, kSize},
      {INT64_MAX, 0, kSize},
      {10, 11, kSize},
      {10, 10, "ok"},
      {1, 0, "ok"},
      {max, max, "ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(check_chunk_position(c.total, c.offset)), c.expected) << c.total << " " << c.offset;
  }
}

TEST(ImageUploadData, ChunkText) {
  const std::string largest_chunk = encode_base64(std::string(kMaxChunkBytes, 'x'));
  const auto max = static_cast<std::int64_t>(kMaxImageBytes);
  struct Case {
    const char* what;
    std::string text;
    std::int64_t offset;
    std::int64_t total;
    std::string expected;
  };
  const Case cases[] = {
      {"one byte", "QQ==", 0, 1, "ok 1"},
      {"empty", "", 0, 10, kChunkBounds},
      {"512 KiB", largest_chunk, 0, max, "ok 524288"},
      {"512 KiB ending at the size", largest_chunk, max - 524'288, max, "ok 524288"},
      {"512 KiB ending one past the size", largest_chunk, max - 524'287, max, kChunkBounds},
      {"512 KiB and one byte", encode_base64(std::string(kMaxChunkBytes + 1, 'x')), 0, max, kChunkBounds},
      // 699,060 characters decode to 524,295 bytes.
      {"the longest text", std::string(kMaxChunkBase64Chars, 'A'), 0, max, kChunkBounds},
      {"four characters more", std::string(kMaxChunkBase64Chars + 4, 'A'), 0, max, kChunkTooLong},
      {"invalid base64", "QQ=", 0, 10, kChunkBase64},
      {"white space", " QQ==", 0, 10, kChunkBase64},
      {"ends past the size", "QUJD", 8, 10, kChunkBounds},
      {"ends at the size", "QUJD", 7, 10, "ok 3"},
      {"offset at the size", "QQ==", 10, 10, kChunkBounds},
      {"unchecked offset near the largest integer", "QUJD", INT64_MAX - 1, INT64_MAX, kChunkBounds},
      {"unchecked negative offset", "QUJD", -2, 10, kChunkBounds},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(decode_image_upload_chunk(c.text, c.offset, c.total)), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace varnel::documents::external_file_images
