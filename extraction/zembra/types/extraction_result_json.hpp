#pragma once

// The JSON form of the batch result: compact, keys in the order "results", "errors", "summary",
// "crawl_final_urls", "crawl_redirect_count", "crawl_unique_normalized_urls" ("errors" and both
// URL lists left out when empty, "crawl_redirect_count" when 0), each document in its own JSON
// form. Reading it back gives an equal result.

#include <string>
#include <string_view>

#include "zembra/result.hpp"
#include "zembra/types/extraction_result.hpp"

namespace zembra::types {

Result<std::string> extraction_result_to_json(const ExtractionResult& result);
Result<ExtractionResult> extraction_result_from_json(std::string_view text);

}  // namespace zembra::types
