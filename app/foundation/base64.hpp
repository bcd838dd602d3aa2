#pragma once

// Strict decoding of standard base64 (RFC 4648, section 4): the alphabet A-Z, a-z, 0-9, "+" and
// "/", a length that is a multiple of four, "=" padding required on the last group and nowhere
// else, and the unused bits of a padded group zero. Every text therefore has at most one byte
// string it decodes to and every byte string exactly one text. White space, line breaks, the
// URL-safe alphabet, missing or extra padding and data-URL prefixes are refused.

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// The canonical text of the bytes (OpenSSL's encoder, without line breaks).
std::string encode_base64(std::string_view bytes);

// The decoded bytes, or nothing when the text is not canonical standard base64. The empty text
// decodes to no bytes. The output is sized from the text's own length.
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace varnel
