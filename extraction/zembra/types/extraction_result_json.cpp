#include "zembra/types/extraction_result_json.hpp"

#include "zembra/codec/codec.hpp"

namespace zembra::types {

Result<std::string> extraction_result_to_json(const ExtractionResult& result) { return codec::to_json(result); }

Result<ExtractionResult> extraction_result_from_json(std::string_view text) {
  return codec::from_json<ExtractionResult>(text);
}

}  // namespace zembra::types
