// Reads arbitrary bytes as an extracted document, from MessagePack and from JSON. Whatever reads
// must write again, and what is written must read back and write the same bytes.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "zembra/types/document_forms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembra::types;
  const std::span<const std::uint8_t> input(data, size);
  if (const auto document = document_from_msgpack(input); document.ok()) {
    for (const auto form : {zembra::codec::RecordForm::Map, zembra::codec::RecordForm::Array}) {
      const auto bytes = document_to_msgpack(*document, form);
      if (!bytes.ok()) std::abort();
      const auto again = document_from_msgpack(*bytes);
      if (!again.ok()) std::abort();
      const auto bytes_again = document_to_msgpack(*again, form);
      if (!bytes_again.ok() || *bytes_again != *bytes) std::abort();
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto document = document_from_json(text); document.ok()) {
    const auto json = document_to_json(*document);
    if (!json.ok()) std::abort();
    const auto again = document_from_json(*json);
    if (!again.ok()) std::abort();
    const auto json_again = document_to_json(*again);
    if (!json_again.ok() || *json_again != *json) std::abort();
  }
  return 0;
}
