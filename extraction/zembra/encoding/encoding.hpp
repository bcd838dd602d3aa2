#pragma once

// Text decoding as the WHATWG Encoding Standard defines it: every encoding of the standard
// (UTF-8, the single-byte encodings with windows-1252's C1 mapping, gb18030 and GBK, Big5,
// EUC-JP, ISO-2022-JP, Shift_JIS, EUC-KR, UTF-16BE/LE, x-user-defined and "replacement"), its
// label table and its byte-order-mark rules. Output is always valid UTF-8; malformed input
// becomes U+FFFD and is reported as an error with its position, which callers use to tell a
// clean decode from a lossy one.
//
//   auto result = decode(Encoding::ShiftJis, bytes);
//   if (result.had_errors()) ...   // result.first_error: where the first malformed bytes end
//
// Errors are positioned by input offset: the offset just after the bytes the decoder had
// consumed when it met the malformed sequence (bytes it gave back to be read again, such as an
// ASCII byte that cannot continue a sequence, are not counted).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zembra::encoding {

// In the order of the Encoding Standard's table.
enum class Encoding : std::uint8_t {
  Utf8,
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_8I,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  Gbk,
  Gb18030,
  Big5,
  EucJp,
  Iso2022Jp,
  ShiftJis,
  EucKr,
  Replacement,
  Utf16Be,
  Utf16Le,
  XUserDefined,
};
inline constexpr int kEncodingCount = 40;

// The encoding's name in the standard ("UTF-8", "windows-1252", "Shift_JIS", ...).
std::string_view encoding_name(Encoding encoding);

// The encoding a label names: leading and trailing ASCII white space is ignored and letters
// match without regard to ASCII case ("  Latin1 " is windows-1252). Unknown labels give nothing.
std::optional<Encoding> encoding_for_label(std::string_view label);

// The encoding for a Windows code page number, as the legacy Office formats record them:
// 866, 874, 932, 936, 949, 950, 1200/1201, 1250-1258, 10000, 10017, 20866, 21866, 20932,
// 28591-28606, 38598, 50220-50222, 54936, 65001 and their aliases. The Macintosh code pages
// 10001-10008, 10021, 10029 and 10081 give the nearest encoding offered here (10001 Shift_JIS,
// 10029 windows-1250, ...). 50225, 50227 and 52936 (ISO-2022-KR, ISO-2022-CN, HZ) give
// Replacement, as their labels do. Other numbers give nothing.
std::optional<Encoding> encoding_for_code_page(std::uint32_t code_page);

// A byte-order mark at the start of `bytes`: EF BB BF (UTF-8), FE FF (UTF-16BE) or FF FE
// (UTF-16LE), with its length.
struct ByteOrderMark {
  Encoding encoding;
  std::size_t length;
};
std::optional<ByteOrderMark> sniff_byte_order_mark(std::span<const std::uint8_t> bytes);

namespace detail {
// The state of a decoder (the fields its encoding uses).
struct DecoderState {
  std::uint32_t code_point = 0;  // UTF-8
  std::uint8_t needed = 0, seen = 0, lower = 0x80, upper = 0xBF;
  std::uint8_t lead = 0, second = 0, third = 0;  // multi-byte lead bytes
  bool flag = false;  // EUC-JP's JIS X 0212 flag; ISO-2022-JP's output flag
  std::uint8_t mode = 0, output_mode = 0;  // ISO-2022-JP's decoder and output states
  std::int16_t lead_byte = -1;  // UTF-16
  std::uint16_t lead_surrogate = 0;
  bool done = false;  // the decoder has finished early (replacement): the rest is ignored
  // Bytes given back to be read again; the last one is read next.
  std::uint8_t pending[8] = {};
  std::uint8_t pending_count = 0;
};
}  // namespace detail

struct DecodeResult {
  std::string text;  // UTF-8
  Encoding encoding = Encoding::Utf8;  // the encoding that was used
  std::size_t error_count = 0;
  std::size_t first_error = 0;  // the first error's offset, when error_count > 0

  bool had_errors() const { return error_count > 0; }
};

// A decoder for one input, fed in pieces of any size (a multi-byte sequence may be split
// anywhere); the result equals decoding the whole input at once. No byte-order mark is handled
// here.
class Decoder {
 public:
  explicit Decoder(Encoding encoding);

  Encoding encoding() const { return encoding_; }

  // Decodes the next piece and appends its text to `out`. With `last`, the input ends here: a
  // sequence left incomplete is an error. Call reset() before decoding another input.
  void decode(std::span<const std::uint8_t> piece, bool last, std::string& out);

  std::size_t error_count() const { return error_count_; }
  // The offset of the first error, counted from the start of the input.
  std::optional<std::uint64_t> first_error() const;
  // Also collects the offset of every error into `offsets` (nullptr stops it).
  void collect_error_offsets(std::vector<std::uint64_t>* offsets) { error_offsets_ = offsets; }

  // Back to the start of a new input; the error counts restart.
  void reset();


 private:
  template <class Family>
  void run(const Family& family, std::span<const std::uint8_t> piece, bool last, std::string& out);
  void record_error(std::uint64_t offset);

  Encoding encoding_;
  detail::DecoderState state_;
  std::uint64_t consumed_ = 0;  // bytes taken from the input so far
  std::size_t error_count_ = 0;
  std::uint64_t first_error_ = 0;
  std::vector<std::uint64_t>* error_offsets_ = nullptr;
};

// Decodes a whole input with the encoding, without byte-order-mark handling.
DecodeResult decode(Encoding encoding, std::span<const std::uint8_t> bytes);
DecodeResult decode(Encoding encoding, std::string_view bytes);

// The Encoding Standard's "decode": a byte-order mark chooses UTF-8, UTF-16LE or UTF-16BE over
// `fallback` and is dropped; without one the input is decoded with `fallback`. Error offsets
// count from the start of `bytes`, mark included.
DecodeResult decode_with_bom_sniffing(Encoding fallback, std::span<const std::uint8_t> bytes);

}  // namespace zembra::encoding
