#include "zembra/encoding/encoding.hpp"

#include <algorithm>
#include <array>

#include "zembra/encoding/tables.hpp"

namespace zembra::encoding {

std::string_view encoding_name(Encoding encoding) {
  static constexpr std::array<std::string_view, kEncodingCount> kNames = {
      "UTF-8",        "IBM866",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",     "ISO-8859-5",
      "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-8-I", "ISO-8859-10",    "ISO-8859-13",
      "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "KOI8-R",       "KOI8-U",         "macintosh",
      "windows-874",  "windows-1250", "windows-1251", "windows-1252", "windows-1253",   "windows-1254",
      "windows-1255", "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "GBK",
      "gb18030",      "Big5",         "EUC-JP",       "ISO-2022-JP",  "Shift_JIS",      "EUC-KR",
      "replacement",  "UTF-16BE",     "UTF-16LE",     "x-user-defined"};
  return kNames[static_cast<std::size_t>(encoding)];
}

std::optional<Encoding> encoding_for_label(std::string_view label) {
  const auto is_space = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  while (!label.empty() && is_space(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_space(label.back())) label.remove_suffix(1);
  // The longest label has 19 characters.
  char lowered[24];
  if (label.empty() || label.size() > sizeof lowered) return std::nullopt;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(lowered, label.size());
  const auto* begin = std::begin(tables::kLabels);
  const auto* end = std::end(tables::kLabels);
  const auto* it = std::lower_bound(begin, end, key, [](const tables::Label& entry, std::string_view k) {
    return entry.label < k;
  });
  if (it == end || it->label != key) return std::nullopt;
  return it->encoding;
}

std::optional<Encoding> encoding_for_code_page(std::uint32_t code_page) {
  switch (code_page) {
    case 866: return Encoding::Ibm866;
    case 874: case 28601: case 10021: return Encoding::Windows874;
    case 932: case 10001: return Encoding::ShiftJis;
    case 936: case 20936: case 51936: case 10008: return Encoding::Gbk;
    case 949: case 20949: case 51949: case 10003: return Encoding::EucKr;
    case 950: case 951: case 10002: return Encoding::Big5;
    case 1200: return Encoding::Utf16Le;
    case 1201: return Encoding::Utf16Be;
    case 1250: case 10029: return Encoding::Windows1250;
    case 1251: return Encoding::Windows1251;
    case 1252: case 28591: return Encoding::Windows1252;
    case 1253: case 10006: return Encoding::Windows1253;
    case 1254: case 28599: case 10081: return Encoding::Windows1254;
    case 1255: case 10005: return Encoding::Windows1255;
    case 1256: case 10004: return Encoding::Windows1256;
    case 1257: return Encoding::Windows1257;
    case 1258: return Encoding::Windows1258;
    case 10000: return Encoding::Macintosh;
    case 10007: case 10017: return Encoding::XMacCyrillic;
    case 20866: return Encoding::Koi8R;
    case 21866: return Encoding::Koi8U;
    case 20932: return Encoding::EucJp;
    case 28592: return Encoding::Iso8859_2;
    case 28593: return Encoding::Iso8859_3;
    case 28594: return Encoding::Iso8859_4;
    case 28595: return Encoding::Iso8859_5;
    case 28596: return Encoding::Iso8859_6;
    case 28597: return Encoding::Iso8859_7;
    case 28598: return Encoding::Iso8859_8;
    case 38598: return Encoding::Iso8859_8I;
    case 28600: return Encoding::Iso8859_10;
    case 28603: return Encoding::Iso8859_13;
    case 28604: return Encoding::Iso8859_14;
    case 28605: return Encoding::Iso8859_15;
    case 28606: return Encoding::Iso8859_16;
    case 50220: case 50221: case 50222: return Encoding::Iso2022Jp;
    case 50225: case 50227: case 52936: return Encoding::Replacement;
    case 54936: return Encoding::Gb18030;
    case 65001: return Encoding::Utf8;
    default: return std::nullopt;
  }
}

std::optional<ByteOrderMark> sniff_byte_order_mark(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return ByteOrderMark{Encoding::Utf8, 3};
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return ByteOrderMark{Encoding::Utf16Be, 2};
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return ByteOrderMark{Encoding::Utf16Le, 2};
  return std::nullopt;
}

namespace {

DecodeResult decode_from(Encoding encoding, std::span<const std::uint8_t> bytes, std::size_t skipped) {
  DecodeResult result;
  result.encoding = encoding;
  Decoder decoder(encoding);
  decoder.decode(bytes.subspan(skipped), true, result.text);
  result.error_count = decoder.error_count();
  if (const auto first = decoder.first_error()) result.first_error = static_cast<std::size_t>(*first) + skipped;
  return result;
}

}  // namespace

DecodeResult decode(Encoding encoding, std::span<const std::uint8_t> bytes) { return decode_from(encoding, bytes, 0); }

DecodeResult decode(Encoding encoding, std::string_view bytes) {
  return decode(encoding, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

DecodeResult decode_with_bom_sniffing(Encoding fallback, std::span<const std::uint8_t> bytes) {
  if (const auto mark = sniff_byte_order_mark(bytes)) return decode_from(mark->encoding, bytes, mark->length);
  return decode_from(fallback, bytes, 0);
}

}  // namespace zembra::encoding
