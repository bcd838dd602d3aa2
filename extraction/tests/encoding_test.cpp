#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zembra/encoding/encoding.hpp"

namespace zembra::encoding {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes from_hex(std::string_view hex) {
  Bytes bytes;
  if (hex == "-") return bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0x0F];
  }
  return hex.empty() ? "-" : hex;
}

std::string offsets_text(const std::vector<std::uint64_t>& offsets) {
  std::string text;
  for (const auto offset : offsets) text += (text.empty() ? "" : ",") + std::to_string(offset);
  return text.empty() ? "-" : text;
}

std::uint32_t fnv(std::string_view bytes) {
  std::uint32_t h = 0x811c9dc5u;
  for (const unsigned char b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

std::uint32_t fnv_offsets(const std::vector<std::uint64_t>& offsets) {
  std::string bytes;
  for (const auto offset : offsets)
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>((offset >> (8 * k)) & 0xFF);
  return fnv(bytes);
}

struct Decoded {
  std::string text;
  std::vector<std::uint64_t> errors;
};

// Decodes the input in pieces cut at `cuts` (ascending offsets).
Decoded decode_in_pieces(Encoding encoding, const Bytes& input, const std::vector<std::size_t>& cuts) {
  Decoded decoded;
  Decoder decoder(encoding);
  decoder.collect_error_offsets(&decoded.errors);
  std::size_t start = 0;
  for (const std::size_t cut : cuts) {
    decoder.decode(std::span(input).subspan(start, cut - start), false, decoded.text);
    start = cut;
  }
  decoder.decode(std::span(input).subspan(start), true, decoded.text);
  EXPECT_EQ(decoder.error_count(), decoded.errors.size());
  if (!decoded.errors.empty()) {
    EXPECT_EQ(decoder.first_error(), decoded.errors.front());
  }
  return decoded;
}

// The generator of the vectors' generated inputs (see the header of vectors.txt).
Bytes build(const std::string& spec) {
  std::vector<std::string> parts;
  std::stringstream stream(spec);
  for (std::string part; std::getline(stream, part, ':');) parts.push_back(part);
  if (spec.back() == ':') parts.emplace_back();
  Bytes bytes;
  if (parts[0] == "rows") {
    const Bytes prefix = from_hex(parts[1].empty() ? "-" : parts[1]);
    const Bytes suffix = from_hex(parts[2].empty() ? "-" : parts[2]);
    for (int t = 0; t < 256; ++t) {
      bytes.insert(bytes.end(), prefix.begin(), prefix.end());
      bytes.push_back(static_cast<std::uint8_t>(t));
      bytes.insert(bytes.end(), suffix.begin(), suffix.end());
    }
  } else if (parts[0] == "gb4") {
    const auto b1 = static_cast<std::uint8_t>(std::stoi(parts[1], nullptr, 16));
    for (int b2 = 0x30; b2 <= 0x39; ++b2)
      for (int b3 = 0x81; b3 <= 0xFE; ++b3)
        for (int b4 = 0x30; b4 <= 0x39; ++b4)
          bytes.insert(bytes.end(), {b1, static_cast<std::uint8_t>(b2), static_cast<std::uint8_t>(b3),
                                     static_cast<std::uint8_t>(b4)});
  } else if (parts[0] == "mix") {
    std::uint32_t x = static_cast<std::uint32_t>(std::stoul(parts[1]));
    const auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return x;
    };
    std::vector<std::string> tokens;
    std::stringstream list(parts[3]);
    for (std::string token; std::getline(list, token, ',');) tokens.push_back(token);
    const int count = std::stoi(parts[2]);
    for (int i = 0; i < count; ++i) {
      const std::string& token = tokens[next() % tokens.size()];
      if (token == "??") {
        bytes.push_back(static_cast<std::uint8_t>(next() >> 24));
      } else if (token == "?h") {
        bytes.push_back(static_cast<std::uint8_t>(0x80 | (next() >> 25)));
      } else {
        const Bytes fixed = from_hex(token);
        bytes.insert(bytes.end(), fixed.begin(), fixed.end());
      }
    }
  } else {
    ADD_FAILURE() << "unknown generator " << spec;
  }
  return bytes;
}

std::vector<std::string> vector_lines() {
  const char* root = std::getenv("ZEMBRA_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/tests/data/encoding/vectors.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

Encoding named(const std::string& name) {
  const auto encoding = encoding_for_label(name);
  EXPECT_TRUE(encoding.has_value()) << name;
  return encoding.value_or(Encoding::Utf8);
}

// Golden vectors from the reference decoders: explicit edge sequences (checked whole, byte by
// byte and cut at every position) and large generated inputs (checked whole and in pieces).
TEST(EncodingVectors, EveryEncodingDecodesLikeTheReference) {
  const auto lines = vector_lines();
  ASSERT_GT(lines.size(), 1000u) << "tests/data/encoding/vectors.txt is missing";
  std::vector<bool> covered(kEncodingCount, false);
  int failures = 0;
  for (const std::string& line : lines) {
    if (failures > 20) break;
    std::istringstream fields(line);
    std::string kind, name;
    fields >> kind >> name;
    const Encoding encoding = named(name);
    covered[static_cast<int>(encoding)] = true;
    if (kind == "x") {
      std::string input_hex, output_hex, errors;
      fields >> input_hex >> output_hex >> errors;
      const Bytes input = from_hex(input_hex);
      const Decoded whole = decode_in_pieces(encoding, input, {});
      if (to_hex(whole.text) != output_hex || offsets_text(whole.errors) != errors) {
        ++failures;
        ADD_FAILURE() << line << "\n  got " << to_hex(whole.text) << " " << offsets_text(whole.errors);
        continue;
      }
      std::vector<std::size_t> every;
      for (std::size_t cut = 1; cut < input.size(); ++cut) every.push_back(cut);
      const Decoded bytewise = decode_in_pieces(encoding, input, every);
      EXPECT_EQ(bytewise.text, whole.text) << line << " (byte by byte)";
      EXPECT_EQ(bytewise.errors, whole.errors) << line << " (byte by byte)";
      for (std::size_t cut = 1; cut < input.size(); ++cut) {
        const Decoded halves = decode_in_pieces(encoding, input, {cut});
        if (halves.text != whole.text || halves.errors != whole.errors) {
          ++failures;
          ADD_FAILURE() << line << " (cut at " << cut << ")";
          break;
        }
      }
    } else if (kind == "d") {
      std::string spec;
      std::size_t input_length = 0, output_length = 0, error_count = 0;
      std::string output_fnv, errors_fnv;
      fields >> spec >> input_length >> output_length >> output_fnv >> error_count >> errors_fnv;
      const Bytes input = build(spec);
      ASSERT_EQ(input.size(), input_length) << line;
      const Decoded whole = decode_in_pieces(encoding, input, {});
      char got_output[9], got_errors[9];
      std::snprintf(got_output, sizeof got_output, "%08x", fnv(whole.text));
      std::snprintf(got_errors, sizeof got_errors, "%08x", fnv_offsets(whole.errors));
      if (whole.text.size() != output_length || got_output != output_fnv || whole.errors.size() != error_count ||
          got_errors != errors_fnv) {
        ++failures;
        ADD_FAILURE() << line << "\n  got " << whole.text.size() << " " << got_output << " " << whole.errors.size()
                      << " " << got_errors;
        continue;
      }
      // Pieces of uneven sizes, from 1 to 97 bytes.
      std::vector<std::size_t> cuts;
      for (std::size_t at = 0, step = 1; at + step < input.size(); step = step % 97 + 7) cuts.push_back(at += step);
      const Decoded pieces = decode_in_pieces(encoding, input, cuts);
      EXPECT_TRUE(pieces.text == whole.text && pieces.errors == whole.errors) << line << " (in pieces)";
    } else {
      ADD_FAILURE() << "unknown vector " << line;
    }
  }
  for (int e = 0; e < kEncodingCount; ++e)
    EXPECT_TRUE(covered[e]) << encoding_name(static_cast<Encoding>(e)) << " has no vectors";
}

TEST(EncodingLabels, LabelsAreTrimmedOfAsciiSpaceAndMatchedWithoutCase) {
  struct Row {
    const char* label;
    std::optional<Encoding> expected;
  };
  const Row rows[] = {
      {"utf-8", Encoding::Utf8},
      {"UTF8", Encoding::Utf8},
      {" \t\n\f\runicode-1-1-utf-8\r\n", Encoding::Utf8},
      {"unicode20utf8", Encoding::Utf8},
      {"latin1", Encoding::Windows1252},
      {"ISO-8859-1", Encoding::Windows1252},
      {"US-ASCII", Encoding::Windows1252},
      {"iso-8859-9", Encoding::Windows1254},
      {"utf-16", Encoding::Utf16Le},
      {"UCS-2", Encoding::Utf16Le},
      {"unicodeFFFE", Encoding::Utf16Be},
      {"windows-31j", Encoding::ShiftJis},
      {"gb2312", Encoding::Gbk},
      {"GB18030", Encoding::Gb18030},
      {"big5-hkscs", Encoding::Big5},
      {"iso-2022-kr", Encoding::Replacement},
      {"hz-gb-2312", Encoding::Replacement},
      {"cseucpkdfmtjapanese", Encoding::EucJp},
      {"logical", Encoding::Iso8859_8I},
      {"x-user-defined", Encoding::XUserDefined},
      // Not labels: other white space, inner space, prefixes, NUL, empty, too long.
      {"\vutf-8", std::nullopt},
      {"\xC2\xA0utf-8", std::nullopt},
      {"utf -8", std::nullopt},
      {"utf-", std::nullopt},
      {"utf-32", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"cseucpkdfmtjapanesex", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(encoding_for_label(row.label), row.expected) << '"' << row.label << '"';
  EXPECT_EQ(encoding_for_label(std::string_view("utf-8\0", 6)), std::nullopt);
  // Every encoding's name is one of its labels.
  for (int e = 0; e < kEncodingCount; ++e) {
    const auto encoding = static_cast<Encoding>(e);
    EXPECT_EQ(encoding_for_label(encoding_name(encoding)), encoding) << encoding_name(encoding);
  }
}

TEST(EncodingCodePages, WindowsAndMacintoshNumbers) {
  struct Row {
    std::uint32_t code_page;
    std::optional<Encoding> expected;
  };
  const Row rows[] = {
      {866, Encoding::Ibm866},        {874, Encoding::Windows874},     {28601, Encoding::Windows874},
      {932, Encoding::ShiftJis},      {936, Encoding::Gbk},            {51936, Encoding::Gbk},
      {949, Encoding::EucKr},         {20949, Encoding::EucKr},        {950, Encoding::Big5},
      {951, Encoding::Big5},          {1200, Encoding::Utf16Le},       {1201, Encoding::Utf16Be},
      {1250, Encoding::Windows1250},  {1252, Encoding::Windows1252},   {1258, Encoding::Windows1258},
      {10000, Encoding::Macintosh},   {10017, Encoding::XMacCyrillic}, {20866, Encoding::Koi8R},
      {21866, Encoding::Koi8U},       {20932, Encoding::EucJp},        {28591, Encoding::Windows1252},
      {28592, Encoding::Iso8859_2},   {28598, Encoding::Iso8859_8},    {28599, Encoding::Windows1254},
      {28600, Encoding::Iso8859_10},  {28603, Encoding::Iso8859_13},   {28606, Encoding::Iso8859_16},
      {38598, Encoding::Iso8859_8I},  {50220, Encoding::Iso2022Jp},    {50222, Encoding::Iso2022Jp},
      {54936, Encoding::Gb18030},     {65001, Encoding::Utf8},         {50225, Encoding::Replacement},
      {50227, Encoding::Replacement}, {52936, Encoding::Replacement},
      // Macintosh code pages give the nearest encoding.
      {10001, Encoding::ShiftJis},    {10002, Encoding::Big5},         {10003, Encoding::EucKr},
      {10004, Encoding::Windows1256}, {10005, Encoding::Windows1255},  {10006, Encoding::Windows1253},
      {10007, Encoding::XMacCyrillic}, {10008, Encoding::Gbk},         {10021, Encoding::Windows874},
      {10029, Encoding::Windows1250}, {10081, Encoding::Windows1254},
      // Unknown.
      {437, std::nullopt},            {850, std::nullopt},             {1361, std::nullopt},
      {0, std::nullopt},              {70000, std::nullopt},           {28602, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(encoding_for_code_page(row.code_page), row.expected) << row.code_page;
}

TEST(EncodingByteOrderMarks, TheMarkChoosesTheEncodingAndIsDropped) {
  struct Row {
    Encoding fallback;
    const char* input;
    Encoding used;
    const char* text;
    std::size_t errors;
    std::size_t first_error;
  };
  const Row rows[] = {
      {Encoding::Windows1252, "efbbbf41", Encoding::Utf8, "A", 0, 0},
      {Encoding::Windows1252, "fffe4100", Encoding::Utf16Le, "A", 0, 0},
      {Encoding::Utf8, "feff0041", Encoding::Utf16Be, "A", 0, 0},
      {Encoding::Utf16Be, "fffe4100", Encoding::Utf16Le, "A", 0, 0},
      {Encoding::ShiftJis, "efbbbf", Encoding::Utf8, "", 0, 0},
      {Encoding::Windows1252, "efbb41", Encoding::Windows1252, "\xC3\xAF\xC2\xBB" "A", 0, 0},
      {Encoding::Windows1252, "ff", Encoding::Windows1252, "\xC3\xBF", 0, 0},
      {Encoding::Utf8, "fe", Encoding::Utf8, "\xEF\xBF\xBD", 1, 1},
      // Offsets count the mark: the lone high surrogate ends at the input's end.
      {Encoding::Utf8, "fffe00d8", Encoding::Utf16Le, "\xEF\xBF\xBD", 1, 4},
      // A second mark is text.
      {Encoding::Utf8, "efbbbfefbbbf", Encoding::Utf8, "\xEF\xBB\xBF", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const Bytes input = from_hex(row.input);
    const DecodeResult result = decode_with_bom_sniffing(row.fallback, input);
    EXPECT_EQ(result.encoding, row.used);
    EXPECT_EQ(result.text, row.text);
    EXPECT_EQ(result.error_count, row.errors);
    if (row.errors > 0) {
      EXPECT_EQ(result.first_error, row.first_error);
    }
  }
  const Bytes too_short = from_hex("ef");
  EXPECT_EQ(sniff_byte_order_mark(too_short), std::nullopt);
}

TEST(EncodingDecoder, ReportsEachErrorAndRestartsAfterReset) {
  Decoder decoder(Encoding::ShiftJis);
  std::vector<std::uint64_t> offsets;
  decoder.collect_error_offsets(&offsets);
  std::string text;
  const Bytes first = from_hex("82a0a0817f41");  // あ, a byte that is never valid, a bad pair
  decoder.decode(first, true, text);
  EXPECT_EQ(text, "\xE3\x81\x82\xEF\xBF\xBD\xEF\xBF\xBD\x7F" "A");
  EXPECT_EQ(decoder.error_count(), 2u);
  EXPECT_EQ(decoder.first_error(), 3u);
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{3, 4}));

  decoder.reset();
  text.clear();
  decoder.decode(from_hex("82a0"), true, text);
  EXPECT_EQ(text, "\xE3\x81\x82");
  EXPECT_EQ(decoder.error_count(), 0u);
  EXPECT_EQ(decoder.first_error(), std::nullopt);

  // A clean decode of plain text, and the string form of the whole-input call.
  const DecodeResult plain = decode(Encoding::Windows1252, std::string_view("caf\xE9 \x80"));
  EXPECT_EQ(plain.text, "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_FALSE(plain.had_errors());
}

TEST(EncodingDecoder, LargeInputsAcrossTheAsciiFastPath) {
  // ASCII runs between multi-byte characters, long enough to need the output to grow.
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "text \xB0\xA1 ";
  const DecodeResult result = decode(Encoding::EucKr, input);
  EXPECT_FALSE(result.had_errors());
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "text \xEA\xB0\x80 ";
  EXPECT_EQ(result.text, expected);
  // And appended after text already in the output string.
  Decoder decoder(Encoding::Utf8);
  std::string out = "prefix:";
  decoder.decode(std::span(reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size()), true, out);
  EXPECT_EQ(out, "prefix:" + expected);
}

}  // namespace
}  // namespace zembra::encoding
