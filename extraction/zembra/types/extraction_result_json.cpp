#include "zembra/types/extraction_result_json.hpp"

namespace zembra::types {

// The documents' record tables (ExtractedDocument, Metadata and the records they hold) come with
// the result records' codecs; until then neither direction is available, and the engine's cache
// misses and stores nothing.
Result<std::string> extraction_result_to_json(const ExtractionResult&) {
  return ZembraError::serialization("the JSON form of extraction results is not available yet");
}

Result<ExtractionResult> extraction_result_from_json(std::string_view) {
  return ZembraError::serialization("the JSON form of extraction results is not available yet");
}

}  // namespace zembra::types
