// The JSON form of an extracted document. The three forms live in separate files so that no one
// file instantiates every reader and writer of the record tree at once.
#include "zembra/codec/codec.hpp"
#include "zembra/types/document_forms.hpp"

namespace zembra::types {

Result<std::string> document_to_json(const ExtractedDocument& document) { return codec::to_json(document); }

Result<ExtractedDocument> document_from_json(std::string_view text) {
  return codec::from_json<ExtractedDocument>(text);
}

}  // namespace zembra::types
