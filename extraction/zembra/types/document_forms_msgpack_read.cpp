#include "zembra/codec/codec.hpp"
#include "zembra/types/document_forms.hpp"

namespace zembra::types {

Result<ExtractedDocument> document_from_msgpack(std::span<const std::uint8_t> bytes) {
  return codec::from_msgpack<ExtractedDocument>(bytes);
}

}  // namespace zembra::types
