#pragma once

// Bytes of an XML part become UTF-8 text before the reader sees them. A byte order mark decides
// first (UTF-8, UTF-16LE, UTF-16BE), then UTF-16 without a mark ("<?" as two-byte units), then
// the encoding named in the XML declaration; without one the text is UTF-8. UTF-8 input is used
// in place after validation; everything else is transcoded once, by the library's WHATWG
// decoders. Malformed input is refused, as XML requires, with a Parsing error.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zembra/result.hpp"

namespace zembra::xml {

struct Transcoded {
  std::string text;  // UTF-8
  std::string_view encoding;  // the encoding's name ("UTF-16LE", "windows-1252", ...)
  // Where the first malformed sequence ended, when one was replaced with U+FFFD.
  std::optional<std::size_t> first_error;
};

// Decodes `bytes` (without a byte order mark) from the encoding named by `declared_label` (any
// label of the WHATWG Encoding Standard, in any letter case, surrounding white space ignored)
// into UTF-8, replacing malformed sequences with U+FFFD. An unknown label, and the labels the
// standard maps to its "replacement" encoding, are refused.
Result<Transcoded> transcode_to_utf8(std::string_view bytes, std::string_view declared_label);

// The encoding label of the XML declaration at the start of ASCII-compatible bytes, if any.
std::optional<std::string_view> declared_encoding(std::string_view bytes);

// The text of an XML part: a view of the input when it already was UTF-8, otherwise an owned
// transcoding. A leading byte order mark is not part of the text.
class XmlText {
 public:
  XmlText() = default;
  static XmlText borrowed(std::string_view text) { return XmlText(text, {}, false, "UTF-8"); }
  static XmlText owned(std::string text, std::string_view encoding) {
    return XmlText({}, std::move(text), true, encoding);
  }

  std::string_view text() const { return owns_ ? std::string_view(owned_) : view_; }
  // True when the text was decoded from another encoding than UTF-8.
  bool transcoded() const { return owns_; }
  // The name of the encoding the bytes were read in ("UTF-8", "UTF-16LE", "Shift_JIS", ...).
  std::string_view encoding() const { return encoding_; }

 private:
  XmlText(std::string_view view, std::string owned, bool owns, std::string_view encoding)
      : view_(view), owned_(std::move(owned)), owns_(owns), encoding_(encoding) {}

  std::string_view view_;
  std::string owned_;
  bool owns_ = false;
  std::string_view encoding_ = "UTF-8";  // a static name
};

// Detects the encoding of `bytes` and returns them as UTF-8 text. The bytes must outlive the
// result when it borrows them.
Result<XmlText> prepare_xml_text(std::string_view bytes);

}  // namespace zembra::xml
