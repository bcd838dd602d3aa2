#pragma once

// The byte-level rules of browser image uploads: the size limits, the positions of a chunk in
// its image and the strict base64 text that carries the bytes, whole or one chunk at a time.
// Pure functions of their arguments; the staging operations check identity and name first and
// then call these in the order the upload steps need.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"

namespace varnel::documents::external_file_images {

inline constexpr std::string_view kInvalidImageUpload = "invalid_image_upload";

// 25 MiB, the largest image an upload stages.
inline constexpr std::size_t kMaxImageBytes = 26'214'400;
// The base64 length of kMaxImageBytes.
inline constexpr std::size_t kMaxWholeBase64Chars = 34'952'536;
inline constexpr std::size_t kMaxChunkBase64Chars = 699'060;
// 512 KiB.
inline constexpr std::size_t kMaxChunkBytes = 524'288;

inline constexpr std::string_view kSizeMessage = "Use a nonempty still image no larger than 25 MB.";

// 1 to kMaxImageBytes bytes; otherwise kSizeMessage.
Result<void> check_image_byte_count(std::size_t byte_count);

// The base64 text of a whole upload: 1 to kMaxWholeBase64Chars characters (kSizeMessage
// otherwise), then strict base64 ("The image transfer is not valid base64."). The decoded
// length is checked by check_image_byte_count when the bytes are staged.
Result<std::string> decode_image_upload(std::string_view data_base64);

// The declared size and position of a chunk: "The image upload size is invalid." for a negative
// size, "The image upload offset is invalid." for a negative offset, kSizeMessage for a size
// outside 1 to kMaxImageBytes or an offset past the size.
Result<void> check_chunk_position(std::int64_t total_bytes, std::int64_t offset);

// One chunk's text, once its position passed check_chunk_position: at most kMaxChunkBase64Chars
// characters ("The image upload chunk exceeds the bounded transfer size."), strict base64 ("The
// image upload chunk is not valid base64.") and 1 to kMaxChunkBytes bytes lying within
// [offset, total_bytes] ("The image upload chunk is outside the expected file bounds.").
Result<std::string> decode_image_upload_chunk(std::string_view data_base64, std::int64_t offset,
                                              std::int64_t total_bytes);

}  // namespace varnel::documents::external_file_images
