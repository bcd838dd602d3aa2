#pragma once

// Bytes of an XML part become UTF-8 text before the reader sees them. A byte order mark decides
// first (UTF-8, UTF-16LE, UTF-16BE), then UTF-16 without a mark ("<?" as two-byte units), then
// the encoding named in the XML declaration; without one the text is UTF-8. UTF-8 input is used
// in place after validation; everything else is transcoded once. Invalid sequences are refused,
// as XML requires, with a Parsing error.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zembra/result.hpp"

namespace zembra::xml {

struct Transcoded {
  std::string text;    // UTF-8
  bool lossy = false;  // a malformed sequence was replaced with U+FFFD
};

// Decodes `bytes` (without a byte order mark) from the encoding named by `declared_label` (an
// encoding label such as "utf-16le" or "windows-1252", any letter case, surrounding white space
// ignored) into UTF-8, replacing malformed sequences with U+FFFD. This is the only place where a
// foreign encoding is decoded for XML: UTF-8 and UTF-16 are handled here, and the other labels of
// the WHATWG Encoding Standard are answered by the library's text decoders once they are linked
// in; until then such a label is refused as unsupported.
Result<Transcoded> transcode_to_utf8(std::string_view bytes, std::string_view declared_label);

// The offset of the first byte that does not begin a valid UTF-8 sequence (overlong forms,
// surrogates and values past U+10FFFF are invalid), or npos when the whole text is valid.
std::size_t find_invalid_utf8(std::string_view text);

// The encoding label of the XML declaration at the start of ASCII-compatible bytes, if any.
std::optional<std::string_view> declared_encoding(std::string_view bytes);

// The text of an XML part: a view of the input when it already was UTF-8, otherwise an owned
// transcoding. A leading byte order mark is not part of the text.
class XmlText {
 public:
  XmlText() = default;
  static XmlText borrowed(std::string_view text, std::string_view encoding) { return XmlText(text, {}, false, encoding); }
  static XmlText owned(std::string text, std::string_view encoding) { return XmlText({}, std::move(text), true, encoding); }

  std::string_view text() const { return owns_ ? std::string_view(owned_) : view_; }
  // True when the text was decoded from another encoding than UTF-8.
  bool transcoded() const { return owns_; }
  // The encoding the bytes were read in: "UTF-8", "UTF-16LE", "UTF-16BE" or a declared label.
  std::string_view encoding() const { return encoding_; }

 private:
  XmlText(std::string_view view, std::string owned, bool owns, std::string_view encoding)
      : view_(view), owned_(std::move(owned)), owns_(owns), encoding_(encoding) {}

  std::string_view view_;
  std::string owned_;
  bool owns_ = false;
  std::string encoding_;
};

// Detects the encoding of `bytes` and returns them as UTF-8 text. The bytes must outlive the
// result when it borrows them.
Result<XmlText> prepare_xml_text(std::string_view bytes);

}  // namespace zembra::xml
