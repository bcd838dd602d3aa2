#pragma once

// The wire forms of an extracted document, compiled once: compact JSON, and MessagePack as a map
// (named fields) or an array (fields by position). Readers fail with the codec's errors and never
// recurse deeper than its nesting limits.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/codec/msgpack_writer.hpp"
#include "zembra/result.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::types {

Result<std::string> document_to_json(const ExtractedDocument& document);
Result<std::vector<std::uint8_t>> document_to_msgpack(const ExtractedDocument& document, codec::RecordForm form);
// Appends through a writer the caller made (a fallible output, for example).
Status write_document_msgpack(codec::MsgpackWriter& writer, const ExtractedDocument& document);

Result<ExtractedDocument> document_from_json(std::string_view text);
Result<ExtractedDocument> document_from_msgpack(std::span<const std::uint8_t> bytes);

}  // namespace zembra::types
