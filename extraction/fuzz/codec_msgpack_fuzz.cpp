// Reads arbitrary bytes as MessagePack: as a free-form value and as a record with every kind of
// field. Whatever reads must write in both record forms, and what is written must read back and
// write the same bytes again.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "codec_fuzz_record.hpp"

namespace {

template <class T>
void check_round_trip(std::span<const std::uint8_t> input) {
  const auto value = zembra::codec::from_msgpack<T>(input);
  if (!value.ok()) return;
  for (const auto form : {zembra::codec::RecordForm::Map, zembra::codec::RecordForm::Array}) {
    const auto bytes = zembra::codec::to_msgpack(*value, form);
    if (!bytes.ok()) std::abort();
    const auto again = zembra::codec::from_msgpack<T>(*bytes);
    if (!again.ok()) std::abort();
    const auto bytes_again = zembra::codec::to_msgpack(*again, form);
    if (!bytes_again.ok() || *bytes_again != *bytes) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  check_round_trip<zembra::codec::JsonValue>(input);
  check_round_trip<zembra::fuzzing::FuzzRecord>(input);
  check_round_trip<zembra::core::config::OcrStrategy>(input);
  return 0;
}
