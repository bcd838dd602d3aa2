#include "zembra/xml/text_input.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "zembra/xml/chars.hpp"
#include "zembra/xml/pull_reader.hpp"

namespace zembra::xml {

namespace {

// The sequence at `i`: its length when valid, otherwise the negated length of its longest
// invalid prefix (at least one byte), which one U+FFFD replaces.
int utf8_step(const unsigned char* p, std::size_t n, std::size_t i) {
  const unsigned char c = p[i];
  if (c < 0x80) return 1;
  int need;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= n) return -k;
    const unsigned char b = p[i + k];
    if (b < low || b > high) return -k;
    low = 0x80;
    high = 0xBF;
  }
  return need + 1;
}

std::string ascii_lower_trimmed(std::string_view label) {
  const std::size_t first = label.find_first_not_of(" \t\n\f\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = label.find_last_not_of(" \t\n\f\r");
  std::string out(label.substr(first, last - first + 1));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

enum class Unicode { Utf8, Utf16Le, Utf16Be, Other };

// The Unicode encodings among the Encoding Standard's labels.
Unicode unicode_encoding(std::string_view label) {
  static constexpr std::array<std::string_view, 6> kUtf8 = {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8",
                                                           "utf-8",             "utf8",          "x-unicode20utf8"};
  static constexpr std::array<std::string_view, 7> kUtf16Le = {"csunicode", "iso-10646-ucs-2", "ucs-2",   "unicode",
                                                              "unicodefeff", "utf-16",        "utf-16le"};
  static constexpr std::array<std::string_view, 2> kUtf16Be = {"unicodefffe", "utf-16be"};
  for (std::string_view name : kUtf8)
    if (label == name) return Unicode::Utf8;
  for (std::string_view name : kUtf16Le)
    if (label == name) return Unicode::Utf16Le;
  for (std::string_view name : kUtf16Be)
    if (label == name) return Unicode::Utf16Be;
  return Unicode::Other;
}

Transcoded utf8_with_replacement(std::string_view bytes) {
  Transcoded out;
  const std::size_t bad = find_invalid_utf8(bytes);
  if (bad == std::string_view::npos) {
    out.text.assign(bytes);
    return out;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  out.text.reserve(bytes.size());
  out.text.append(bytes.substr(0, bad));
  for (std::size_t i = bad; i < bytes.size();) {
    const int step = utf8_step(p, bytes.size(), i);
    if (step > 0) {
      out.text.append(bytes.substr(i, static_cast<std::size_t>(step)));
      i += static_cast<std::size_t>(step);
    } else {
      out.text.append("\xEF\xBF\xBD");
      out.lossy = true;
      i += static_cast<std::size_t>(-step);
    }
  }
  return out;
}

Transcoded utf16_to_utf8(std::string_view bytes, bool big_endian) {
  Transcoded out;
  out.text.reserve(bytes.size() + bytes.size() / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    return big_endian ? (char32_t{p[2 * k]} << 8) | p[2 * k + 1] : (char32_t{p[2 * k + 1]} << 8) | p[2 * k];
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    if (u < 0x80) {
      out.text.push_back(static_cast<char>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      append_utf8(out.text, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out.text, 0xFFFD);
      out.lossy = true;
    } else {
      append_utf8(out.text, u);
    }
  }
  if (bytes.size() % 2 != 0) {
    append_utf8(out.text, 0xFFFD);
    out.lossy = true;
  }
  return out;
}

}  // namespace

std::size_t find_invalid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      while (i + 16 <= n) {
        std::uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 8, 8);
        if ((a | b) & 0x8080808080808080ull) break;
        i += 16;
      }
      while (i < n && p[i] < 0x80) ++i;
      continue;
    }
    const int step = utf8_step(p, n, i);
    if (step < 0) return i;
    i += static_cast<std::size_t>(step);
  }
  return std::string_view::npos;
}

Result<Transcoded> transcode_to_utf8(std::string_view bytes, std::string_view declared_label) {
  const std::string label = ascii_lower_trimmed(declared_label);
  switch (unicode_encoding(label)) {
    case Unicode::Utf8:
      return utf8_with_replacement(bytes);
    case Unicode::Utf16Le:
      return utf16_to_utf8(bytes, false);
    case Unicode::Utf16Be:
      return utf16_to_utf8(bytes, true);
    case Unicode::Other:
      break;
  }
  // Seam for the library's WHATWG decoders (single-byte and East Asian encodings).
  return ZembraError::parsing("unsupported XML encoding '" + std::string(declared_label) + "'");
}

std::optional<std::string_view> declared_encoding(std::string_view bytes) {
  if (!bytes.starts_with("<?xml") || bytes.size() < 6 || !chars::is_space(bytes[5])) return std::nullopt;
  // A declaration is short; do not scan a whole hostile part for its end.
  const std::size_t close = bytes.substr(0, 4096).find("?>");
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view decl = bytes.substr(5, close - 5);
  std::size_t at = 0;
  while ((at = decl.find("encoding", at)) != std::string_view::npos) {
    if (at == 0 || !chars::is_space(decl[at - 1])) {
      at += 8;
      continue;
    }
    std::size_t i = at + 8;
    while (i < decl.size() && chars::is_space(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return std::nullopt;
    ++i;
    while (i < decl.size() && chars::is_space(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
    const std::size_t end = decl.find(decl[i], i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return decl.substr(i + 1, end - i - 1);
  }
  return std::nullopt;
}

Result<XmlText> prepare_xml_text(std::string_view bytes) {
  // A byte order mark, or "<?" written in two-byte units, means UTF-16 whatever is declared.
  std::optional<bool> utf16_big_endian;
  if (bytes.starts_with("\xFF\xFE")) {
    utf16_big_endian = false;
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFE\xFF")) {
    utf16_big_endian = true;
    bytes.remove_prefix(2);
  } else if (bytes.starts_with(std::string_view("<\0?\0", 4))) {
    utf16_big_endian = false;
  } else if (bytes.starts_with(std::string_view("\0<\0?", 4))) {
    utf16_big_endian = true;
  }
  if (utf16_big_endian) {
    const char* name = *utf16_big_endian ? "UTF-16BE" : "UTF-16LE";
    Transcoded decoded = utf16_to_utf8(bytes, *utf16_big_endian);
    if (decoded.lossy) return ZembraError::parsing(std::string("the text is not valid ") + name);
    return XmlText::owned(std::move(decoded.text), name);
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else if (const auto label = declared_encoding(bytes)) {
    const std::string normalized = ascii_lower_trimmed(*label);
    const Unicode unicode = unicode_encoding(normalized);
    if (unicode == Unicode::Utf16Le || unicode == Unicode::Utf16Be)
      return ZembraError::parsing("the XML declaration names " + std::string(*label) +
                                  " but the text is not in UTF-16");
    if (unicode == Unicode::Other) {
      Transcoded decoded = ZEMBRA_TRY(transcode_to_utf8(bytes, *label));
      if (decoded.lossy) return ZembraError::parsing("the text is not valid " + std::string(*label));
      return XmlText::owned(std::move(decoded.text), normalized);
    }
  }
  const std::size_t bad = find_invalid_utf8(bytes);
  if (bad != std::string_view::npos) return syntax_error(bytes, bad, "invalid UTF-8");
  return XmlText::borrowed(bytes, "UTF-8");
}

}  // namespace zembra::xml
