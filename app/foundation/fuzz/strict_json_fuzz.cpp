// The strict JSON decoder on untrusted text: whatever it accepts holds no NUL byte, writes back
// compactly, and reads again to the same value with the same text; and it never takes more than
// linear work, which the large-object seed checks against the fuzz run's time limit.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/foundation/json.hpp"

namespace json = varnel::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse_strict(text);
  if (!value) return 0;
  if (text.find('\0') != std::string_view::npos) std::abort();
  auto compact = json::to_compact(*value);
  if (!compact) std::abort();
  auto again = json::parse_strict(*compact);
  if (!again || !json::structurally_equal(*again, *value)) std::abort();
  if (*json::to_compact(*again) != *compact) std::abort();
  return 0;
}
