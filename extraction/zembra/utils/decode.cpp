#include "zembra/utils/decode.hpp"

#include "zembra/encoding/encoding.hpp"

namespace zembra::utils {

DecodedText decode_with_provenance(std::span<const std::uint8_t> bytes, std::optional<std::string_view> label) {
  DecodedText decoded;
  if (bytes.empty()) return decoded;
  const std::optional<encoding::Encoding> labelled = label ? encoding::encoding_for_label(*label) : std::nullopt;
  encoding::DecodeResult result = labelled ? encoding::decode_with_bom_sniffing(*labelled, bytes)
                                           : encoding::decode(encoding::Encoding::Utf8, bytes);
  decoded.text = std::move(result.text);
  decoded.transcoded = result.encoding != encoding::Encoding::Utf8;
  decoded.lossy = result.had_errors();
  return decoded;
}

DecodedText decode_with_provenance(std::string_view bytes, std::optional<std::string_view> label) {
  return decode_with_provenance(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), label);
}

}  // namespace zembra::utils
