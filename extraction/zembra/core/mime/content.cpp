#include "zembra/core/mime/content.hpp"

#include <algorithm>
#include <array>
#include <sys/stat.h>

#include "zembra/codec/content.hpp"
#include "zembra/codec/json_reader.hpp"
#include "zembra/core/io.hpp"
#include "zembra/core/mime/mime.hpp"
#include "zembra/core/mime/package.hpp"
#include "zembra/core/mime/signatures.hpp"
#include "zembra/core/mime/xml_vocabulary.hpp"
#include "zembra/log.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::core::mime {
namespace {

constexpr std::size_t kXmlRefineSpan = 8192;
constexpr std::size_t kFileSniffSpan = 4096;

// Start tags that make a text HTML, compared in ASCII lower case.
constexpr std::array<std::string_view, 48> kHtmlTags = {
    "a",      "b",       "blockquote", "body",  "br",     "button", "div",   "em",    "figcaption", "figure",
    "footer", "form",    "h1",         "h2",    "h3",     "h4",     "h5",    "h6",    "head",       "header",
    "hr",     "i",       "iframe",     "img",   "input",  "label",  "li",    "main",  "meta",       "nav",
    "ol",     "option",  "p",          "pre",   "script", "select", "span",  "strong", "style",     "table",
    "tbody",  "td",      "textarea",   "tfoot", "th",     "thead",  "tr",    "ul",
};

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ascii_case_insensitive(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i)
    if (ascii_lower(text[i]) != lower_prefix[i]) return false;
  return true;
}

// "<!doctype html" or "<html" at the start, ignoring letter case. Unicode lower-casing is only
// ever compared with these ASCII prefixes, and the only non-ASCII characters that lower-case to
// ASCII (the Kelvin sign to "k", the dotted capital I to "i" and a combining dot) give letters
// neither prefix holds, so ASCII case folding decides the same.
bool starts_like_html_document(std::string_view text) {
  return starts_with_ascii_case_insensitive(text, "<!doctype html") || starts_with_ascii_case_insensitive(text, "<html");
}

// A start tag of a known HTML element: "<" and a name of ASCII letters and digits, followed by
// white space, "/" or ">".
bool starts_with_html_tag(std::string_view text) {
  std::size_t end = 1;
  while (end < text.size() && is_ascii_alnum(text[end])) ++end;
  if (end >= text.size()) return false;
  const char next = text[end];
  if (next != '\t' && next != '\n' && next != '\r' && next != ' ' && next != '/' && next != '>') return false;
  std::string name(text.substr(1, end - 1));
  std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
  return std::find(kHtmlTags.begin(), kHtmlTags.end(), name) != kHtmlTags.end();
}

// The XML vocabulary of a sniffed XML text, from its first bytes. Undecodable bytes are left in
// place: they can neither form nor break the ASCII patterns looked for, so replacing them first
// would change no answer.
std::optional<std::string_view> vocabulary_of_prefix(std::string_view bytes) {
  return xml_vocabulary(utils::trim_leading_unicode_white_space(bytes.substr(0, kXmlRefineSpan)));
}

// The whole text is one JSON value, with white space around it at most. The reader's nesting
// limit bounds the work on deeply nested text (which then counts as no JSON).
bool is_one_json_value(std::string_view text) {
  codec::JsonSource source(text);
  return codec::skip_value(source).ok() && source.finish().ok();
}

std::string_view xml_or_vocabulary(std::string_view text) {
  return xml_vocabulary(text).value_or("application/xml");
}

// The type the first bytes of a file give, if they give one.
std::optional<std::string> sniff_file_start(const io::ReadOnlyFile& file) {
  std::array<std::uint8_t, kFileSniffSpan> buffer;
  const auto got = file.read_at(0, buffer);
  if (!got.ok() || *got == 0) return std::nullopt;
  auto sniffed = detect_mime_type_from_bytes(std::span<const std::uint8_t>(buffer.data(), *got));
  if (!sniffed.ok()) return std::nullopt;
  return std::move(sniffed).value();
}

// Content that must not override the extension's type: plain text (any text is), JSON where the
// extension names a specific JSON type, and generic XML where it names a specific XML type.
bool extension_keeps_type(std::string_view content, std::string_view extension) {
  if (content == kPlainText) return true;
  if (content == "application/json" && is_specific_json_mime(extension)) return true;
  if ((content == "text/xml" || content == "application/xml") && extension != "application/xml" &&
      (extension.ends_with("+xml") || extension.find("xml+") != std::string_view::npos))
    return true;
  return false;
}

}  // namespace

Result<std::string> detect_or_validate(std::optional<std::string_view> path, std::optional<std::string_view> mime_type) {
  if (mime_type) {
    log::emit(log::Level::Debug, "validating caller-provided MIME type");
    return validate_mime_type(*mime_type);
  }
  if (!path) return ZembraError::validation("Must provide either path or mime_type");
  const std::filesystem::path file(*path);
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0)
    return ZembraError::io(std::make_error_code(std::errc::no_such_file_or_directory),
                           "File does not exist: " + std::string(*path));

  const std::string by_extension = ZEMBRA_TRY(detect_mime_type(file, false));
  std::string chosen = by_extension;
  // The content is read through one open file: it cannot change identity between the reads.
  const auto opened = io::ReadOnlyFile::open(file);
  const std::optional<std::string> content = opened.ok() ? sniff_file_start(*opened) : std::nullopt;
  if (content) {
    if (*content == kZip || content->starts_with(kOpenDocumentPrefix)) {
      if (const auto package = detect_zip_package_in_file(*opened)) {
        chosen = std::string(*package);
      } else if (*content != by_extension && validate_mime_type(*content).ok()) {
        chosen = *content;
      }
    } else if (!extension_keeps_type(*content, by_extension) && *content != by_extension &&
               validate_mime_type(*content).ok()) {
      chosen = *content;
    }
  }
  if (chosen != by_extension)
    log::emit(log::Level::Debug, "extension/content MIME disagree; preferring content",
              {{"path", std::string(*path)}, {"extension_mime", by_extension}, {"content_mime", chosen}});
  return validate_mime_type(chosen);
}

Result<std::string> detect_mime_type_from_bytes(std::span<const std::uint8_t> bytes) {
  const std::string_view data = as_text(bytes);
  std::optional<std::string_view> sniffed = sniff_signature(bytes);

  if (sniffed && sniffed->starts_with(kOpenDocumentPrefix))
    return std::string(detect_zip_package(bytes).value_or(kZip));
  if (sniffed == kZip) {
    if (const auto package = detect_zip_package(bytes)) return std::string(*package);
    if (const auto marked = package_marker_type(bytes)) return std::string(*marked);
  }
  if (sniffed && (supported_mime_types().contains(*sniffed) || (sniffed->size() >= 6 && sniffed->starts_with("image/")))) {
    if (*sniffed == "text/xml" || *sniffed == "application/xml")
      if (const auto vocabulary = vocabulary_of_prefix(data)) return std::string(*vocabulary);
    return std::string(*sniffed);
  }

  if (data.size() >= 4) {
    if (data.starts_with("\xff\x57\x50\x43")) return std::string("application/vnd.wordperfect");
    if (data.starts_with("!BDN")) return std::string("application/vnd.ms-outlook-pst");
  }
  if (!utils::is_valid_utf8(data)) return ZembraError::unsupported_format("Could not determine MIME type from bytes");

  const std::string_view text = utils::trim_leading_unicode_white_space(data);
  if (!text.empty() && (text.front() == '[' || text.front() == '{') && is_one_json_value(data))
    return std::string("application/json");
  if (text.starts_with("<?xml")) return std::string(xml_or_vocabulary(text));
  if (starts_like_html_document(text)) return std::string("text/html");
  if (text.starts_with("<")) {
    if (starts_with_html_tag(text)) return std::string("text/html");
    return std::string(xml_or_vocabulary(text));
  }
  if (text.starts_with("%PDF")) return std::string("application/pdf");
  return std::string(kPlainText);
}

Result<std::string> detect_mime_type_from_bytes(std::string_view bytes) {
  return detect_mime_type_from_bytes(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zembra::core::mime
