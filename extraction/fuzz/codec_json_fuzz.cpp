// Reads arbitrary text as JSON: as a free-form value and as a record with every kind of field.
// Whatever reads must write, and the written text must read back to the same text again.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codec_fuzz_record.hpp"

namespace {

template <class T>
void check_round_trip(std::string_view input) {
  const auto value = zembra::codec::from_json<T>(input);
  if (!value.ok()) return;
  const auto text = zembra::codec::to_json(*value);
  if (!text.ok()) std::abort();
  const auto again = zembra::codec::from_json<T>(*text);
  if (!again.ok()) std::abort();
  const auto text_again = zembra::codec::to_json(*again);
  if (!text_again.ok() || *text_again != *text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_round_trip<zembra::codec::JsonValue>(input);
  check_round_trip<zembra::fuzzing::FuzzRecord>(input);
  check_round_trip<zembra::core::config::OcrStrategy>(input);
  return 0;
}
