#pragma once

// The content side of MIME handling: naming the type of bytes from what they hold, and, for a
// file, weighing the type its extension gives against the type its first bytes give.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zembra/result.hpp"

namespace zembra::core::mime {

// The type of `bytes`: a recognised signature (packages classified by their parts, XML refined
// to DocBook or JATS), else a text type from the UTF-8 text (JSON, HTML, XML, PDF, plain text).
// Bytes that match nothing and are not UTF-8 fail with UnsupportedFormat "Could not determine
// MIME type from bytes".
Result<std::string> detect_mime_type_from_bytes(std::span<const std::uint8_t> bytes);
Result<std::string> detect_mime_type_from_bytes(std::string_view bytes);

// The type of a file input. A given type wins and is only validated (the path is not looked
// at). Otherwise the type of the path's extension, unless the file's first 4,096 bytes (and, for
// a ZIP archive, its package parts) say otherwise in a way that counts; the answer is validated.
// Errors: Validation "Must provide either path or mime_type", Io "File does not exist: <path>",
// and those of detect_mime_type and validate_mime_type.
Result<std::string> detect_or_validate(std::optional<std::string_view> path, std::optional<std::string_view> mime_type);

}  // namespace zembra::core::mime
