#include "documents/external_file_images/upload_data.hpp"

#include "app/foundation/base64.hpp"

namespace varnel::documents::external_file_images {
namespace {

Unexpected<CommandError> refuse(std::string_view message) {
  return fail(std::string(kInvalidImageUpload), std::string(message));
}

}  // namespace

Result<void> check_image_byte_count(std::size_t byte_count) {
  if (byte_count == 0 || byte_count > kMaxImageBytes) return refuse(kSizeMessage);
  return {};
}

Result<std::string> decode_image_upload(std::string_view data_base64) {
  if (data_base64.empty() || data_base64.size() > kMaxWholeBase64Chars) return refuse(kSizeMessage);
  std::optional<std::string> bytes = decode_base64_strict(data_base64);
  if (!bytes) return refuse("The image transfer is not valid base64.");
  return std::move(*bytes);
}

Result<void> check_chunk_position(std::int64_t total_bytes, std::int64_t offset) {
  if (total_bytes < 0) return refuse("The image upload size is invalid.");
  if (offset < 0) return refuse("The image upload offset is invalid.");
  if (total_bytes == 0 || static_cast<std::uint64_t>(total_bytes) > kMaxImageBytes || offset > total_bytes) {
    return refuse(kSizeMessage);
  }
  return {};
}

Result<std::string> decode_image_upload_chunk(std::string_view data_base64, std::int64_t offset,
                                              std::int64_t total_bytes) {
  if (data_base64.size() > kMaxChunkBase64Chars) {
    return refuse("The image upload chunk exceeds the bounded transfer size.");
  }
  std::optional<std::string> bytes = decode_base64_strict(data_base64);
  if (!bytes) return refuse("The image upload chunk is not valid base64.");
  // Written without offset + length, which a position that skipped its check could overflow.
  const auto length = static_cast<std::int64_t>(bytes->size());
  if (bytes->empty() || bytes->size() > kMaxChunkBytes || offset < 0 || offset > total_bytes ||
      length > total_bytes - offset) {
    return refuse("The image upload chunk is outside the expected file bounds.");
  }
  return std::move(*bytes);
}

}  // namespace varnel::documents::external_file_images
