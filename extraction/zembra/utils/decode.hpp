#pragma once

// Decoding raw bytes into UTF-8 text, with a record of how it was done.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zembra::utils {

struct DecodedText {
  std::string text;          // always an owned copy
  bool transcoded = false;   // decoded from an encoding other than UTF-8
  bool lossy = false;        // undecodable bytes were replaced by U+FFFD
};

// Decodes `bytes`; never fails.
//  - Empty input gives empty text, neither transcoded nor lossy.
//  - With a label the WHATWG Encoding Standard knows, a byte-order mark (EF BB BF, then FF FE or
//    FE FF) chooses UTF-8, UTF-16LE or UTF-16BE over the labelled encoding and is dropped; the
//    rest is decoded with the chosen encoding.
//  - Without a label, or with one the standard does not know, the bytes are decoded as UTF-8
//    and a UTF-8 byte-order mark stays in the text (as U+FEFF).
// Callers record the lossy-decode warning (core::diagnostics) when `lossy` is set.
DecodedText decode_with_provenance(std::span<const std::uint8_t> bytes,
                                   std::optional<std::string_view> label = std::nullopt);
DecodedText decode_with_provenance(std::string_view bytes, std::optional<std::string_view> label = std::nullopt);

}  // namespace zembra::utils
