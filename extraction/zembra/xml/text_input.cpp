#include "zembra/xml/text_input.hpp"

#include "zembra/encoding/encoding.hpp"
#include "zembra/utils/utf8.hpp"
#include "zembra/xml/chars.hpp"
#include "zembra/xml/pull_reader.hpp"

namespace zembra::xml {

namespace {

using encoding::Encoding;

Transcoded decode_bytes(Encoding encoding, std::string_view bytes) {
  encoding::DecodeResult result = encoding::decode(encoding, bytes);
  Transcoded out;
  out.text = std::move(result.text);
  out.encoding = encoding::encoding_name(encoding);
  if (result.had_errors()) out.first_error = result.first_error;
  return out;
}

Result<XmlText> accept(Transcoded decoded) {
  if (decoded.first_error)
    return ZembraError::parsing("the text is not valid " + std::string(decoded.encoding) +
                                " (malformed bytes ending at byte " + std::to_string(*decoded.first_error) + ")");
  return XmlText::owned(std::move(decoded.text), decoded.encoding);
}

}  // namespace

Result<Transcoded> transcode_to_utf8(std::string_view bytes, std::string_view declared_label) {
  const std::optional<Encoding> encoding = encoding::encoding_for_label(declared_label);
  if (!encoding) return ZembraError::parsing("unknown XML encoding '" + std::string(declared_label) + "'");
  // The replacement encoding stands for encodings that are never decoded (ISO-2022-KR, HZ, ...).
  if (*encoding == Encoding::Replacement)
    return ZembraError::parsing("unsupported XML encoding '" + std::string(declared_label) + "'");
  return decode_bytes(*encoding, bytes);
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
  if (bytes.starts_with("\xFF\xFE")) return accept(decode_bytes(Encoding::Utf16Le, bytes.substr(2)));
  if (bytes.starts_with("\xFE\xFF")) return accept(decode_bytes(Encoding::Utf16Be, bytes.substr(2)));
  if (bytes.starts_with(std::string_view("<\0?\0", 4))) return accept(decode_bytes(Encoding::Utf16Le, bytes));
  if (bytes.starts_with(std::string_view("\0<\0?", 4))) return accept(decode_bytes(Encoding::Utf16Be, bytes));
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else if (const std::optional<std::string_view> label = declared_encoding(bytes)) {
    const std::optional<Encoding> encoding = encoding::encoding_for_label(*label);
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be)
      return ZembraError::parsing("the XML declaration names " + std::string(*label) +
                                  " but the text is not in UTF-16");
    if (encoding != Encoding::Utf8) return accept(ZEMBRA_TRY(transcode_to_utf8(bytes, *label)));
  }
  const std::size_t bad = utils::find_invalid_utf8(bytes);
  if (bad != std::string_view::npos) return syntax_error(bytes, bad, "invalid UTF-8");
  return XmlText::borrowed(bytes);
}

}  // namespace zembra::xml
