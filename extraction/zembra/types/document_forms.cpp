#include "zembra/types/document_forms.hpp"

#include "zembra/codec/codec.hpp"

namespace zembra::types {

Result<std::string> document_to_json(const ExtractedDocument& document) { return codec::to_json(document); }

Result<std::vector<std::uint8_t>> document_to_msgpack(const ExtractedDocument& document, codec::RecordForm form) {
  return codec::to_msgpack(document, form);
}

Status write_document_msgpack(codec::MsgpackWriter& writer, const ExtractedDocument& document) {
  return codec::write_msgpack(writer, document);
}

Result<ExtractedDocument> document_from_json(std::string_view text) {
  return codec::from_json<ExtractedDocument>(text);
}

Result<ExtractedDocument> document_from_msgpack(std::span<const std::uint8_t> bytes) {
  return codec::from_msgpack<ExtractedDocument>(bytes);
}

}  // namespace zembra::types
