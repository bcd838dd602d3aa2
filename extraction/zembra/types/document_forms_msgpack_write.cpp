#include "zembra/codec/codec.hpp"
#include "zembra/types/document_forms.hpp"

namespace zembra::types {

Result<std::vector<std::uint8_t>> document_to_msgpack(const ExtractedDocument& document, codec::RecordForm form) {
  return codec::to_msgpack(document, form);
}

Status write_document_msgpack(codec::MsgpackWriter& writer, const ExtractedDocument& document) {
  return codec::write_msgpack(writer, document);
}

}  // namespace zembra::types
