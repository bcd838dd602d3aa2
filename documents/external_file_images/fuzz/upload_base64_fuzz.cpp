// Upload text from the web interface: the strict decoder accepts exactly the canonical encodings
// (what it decodes encodes back to the same text, as OpenSSL's encoder writes it), and the chunk rules never
// hand out bytes outside the declared image.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/foundation/base64.hpp"
#include "documents/external_file_images/upload_data.hpp"

namespace uploads = varnel::documents::external_file_images;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The text as base64: decoding and encoding are inverse.
  if (const std::optional<std::string> decoded = varnel::decode_base64_strict(input)) {
    check(varnel::encode_base64(*decoded) == input);
  }
  // The text as bytes: its encoding decodes back to it.
  const std::optional<std::string> round_trip = varnel::decode_base64_strict(varnel::encode_base64(input));
  check(round_trip && *round_trip == input);

  // A chunk at a position taken from the first 16 bytes.
  if (size < 16) return 0;
  std::int64_t total = 0, offset = 0;
  std::memcpy(&total, data, 8);
  std::memcpy(&offset, data + 8, 8);
  const std::string_view text = input.substr(16);
  if (!uploads::check_chunk_position(total, offset)) return 0;
  const varnel::Result<std::string> chunk = uploads::decode_image_upload_chunk(text, offset, total);
  if (chunk) {
    check(!chunk->empty() && chunk->size() <= uploads::kMaxChunkBytes);
    check(offset + static_cast<std::int64_t>(chunk->size()) <= total);
    check(varnel::decode_base64_strict(text) == *chunk);
  }
  return 0;
}
