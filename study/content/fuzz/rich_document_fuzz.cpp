// Rich card documents from untrusted JSON: the validators must answer every value with a result
// or an error, and agree with each other on what they accept.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/foundation/json.hpp"
#include "study/content/questions/metadata.hpp"
#include "study/content/rich_content.hpp"

namespace rich_content = varnel::study::cards::rich_content;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = varnel::json::parse_strict(text, {2u * 1024 * 1024, 512});
  if (!value) return 0;
  auto valid = rich_content::validate_document(*value);
  auto assets = rich_content::collect_asset_ids(*value);
  auto sides = rich_content::validate_content(*value, *value, "", "");
  // A valid card side is a valid document.
  if (sides && !valid) std::abort();
  if (sides && !assets) std::abort();
  if (valid) {
    (void)varnel::study::cards::questions::rich_text(*value);
    (void)varnel::study::cards::questions::has_meaningful_text(*value);
  }
  return 0;
}
