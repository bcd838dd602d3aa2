// Fuzzes the text decoders. The first byte picks the encoding, the second how the input is cut
// into pieces; the rest is the input. Checks: the output is valid UTF-8 (by the UTF-8 decoder,
// which the golden vectors pin down), every error has its U+FFFD, error offsets are ordered and
// inside the input, and decoding in pieces gives exactly what decoding the whole input gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/encoding/encoding.hpp"
#include "zembra/utils/decode.hpp"

namespace {

using zembra::encoding::Decoder;
using zembra::encoding::Encoding;

void check(bool condition) {
  if (!condition) std::abort();
}

// The text is valid UTF-8 (it decodes to itself without error); returns its U+FFFD count.
std::size_t check_utf8(std::string_view text) {
  const auto result = zembra::encoding::decode(Encoding::Utf8, text);
  check(!result.had_errors() && result.text == text);
  std::size_t replacements = 0;
  for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string_view::npos; at = text.find("\xEF\xBF\xBD", at + 3))
    ++replacements;
  return replacements;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto encoding = static_cast<Encoding>(data[0] % zembra::encoding::kEncodingCount);
  const std::uint8_t cut_seed = data[1];
  const std::span<const std::uint8_t> input(data + 2, size - 2);

  std::string whole;
  std::vector<std::uint64_t> whole_errors;
  Decoder decoder(encoding);
  decoder.collect_error_offsets(&whole_errors);
  decoder.decode(input, true, whole);
  check(decoder.error_count() == whole_errors.size());
  check(check_utf8(whole) >= whole_errors.size());
  for (std::size_t i = 0; i < whole_errors.size(); ++i) {
    check(whole_errors[i] <= input.size());
    if (i > 0) check(whole_errors[i] >= whole_errors[i - 1]);
  }

  // The same input in pieces of 1 to 16 bytes, sizes drawn from the cut byte.
  std::string pieces;
  std::vector<std::uint64_t> piece_errors;
  Decoder streaming(encoding);
  streaming.collect_error_offsets(&piece_errors);
  std::size_t at = 0;
  std::uint32_t x = cut_seed | 0x100u;
  while (at < input.size()) {
    x = x * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + ((x >> 16) & 15), input.size() - at);
    streaming.decode(input.subspan(at, n), false, pieces);
    at += n;
  }
  streaming.decode({}, true, pieces);
  check(pieces == whole);
  check(piece_errors == whole_errors);

  // The sniffing decoders and the label lookup on the same bytes.
  const auto sniffed = zembra::encoding::decode_with_bom_sniffing(encoding, input);
  check_utf8(sniffed.text);
  const std::string_view as_text(reinterpret_cast<const char*>(input.data()), input.size());
  const auto decoded = zembra::utils::decode_with_provenance(as_text, zembra::encoding::encoding_name(encoding));
  check(decoded.lossy == sniffed.had_errors());
  check(decoded.text == sniffed.text || input.empty());
  (void)zembra::encoding::encoding_for_label(as_text.substr(0, 32));
  return 0;
}
