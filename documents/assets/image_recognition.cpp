#include <cstdint>
#include <string>

#include "app/foundation/utf8.hpp"
#include "documents/assets/byte_order.hpp"
#include "documents/assets/recognition.hpp"

namespace varnel::documents::assets {
namespace {

using bytes::matches_at;
using bytes::u16_le;
using bytes::u32_le;
using bytes::u8;

constexpr std::size_t kSvgWindow = 4096;
constexpr std::size_t kSvgAfterDeclaration = 2048;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True when `tail` is the start of a well-formed UTF-8 character that the end of the examined
// bytes cut off: some continuation completes it. A second byte of 0x80 or 0xA0 fits the range that
// every lead byte allows (E0 and F0 need at least 0xA0 and 0x90, ED and F4 at most 0x9F and 0x8F).
bool is_cut_character(std::string_view tail) {
  if (tail.empty() || tail.size() > 3) return false;
  for (const char second : {'\x80', '\xA0'}) {
    std::string completed(tail);
    if (tail.size() == 1) completed += second;
    completed += "\x80\x80";
    if (utf8_sequence_length(completed, 0) > tail.size()) return true;
  }
  return false;
}

// Valid UTF-8, allowing the last character to be cut by the end of the bytes: where a caller's
// buffer or the examined window ends is arbitrary and must not decide whether a file is text.
bool is_utf8_up_to_a_cut(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return is_cut_character(text.substr(at));
    at += length;
  }
  return true;
}

std::string_view skip_leading_white_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = 0;
    const char32_t c = decode_utf8_at(text, at, length);
    if (!is_unicode_white_space(c)) break;
    at += length;
  }
  return text.substr(at);
}

constexpr RecognizedType kPng{"image/png", "png"};
constexpr RecognizedType kJpeg{"image/jpeg", "jpg"};
constexpr RecognizedType kGif{"image/gif", "gif"};
constexpr RecognizedType kWebp{"image/webp", "webp"};
constexpr RecognizedType kBmp{"image/bmp", "bmp"};
constexpr RecognizedType kTiff{"image/tiff", "tif"};
constexpr RecognizedType kEmf{"image/emf", "emf"};
constexpr RecognizedType kWmf{"image/wmf", "wmf"};
constexpr RecognizedType kSvg{"image/svg+xml", "svg"};

bool is_plain_wmf(std::string_view b) {
  return b.size() >= 6 && (u8(b, 0) == 1 || u8(b, 0) == 2) && u8(b, 1) == 0 && u16_le(b, 2) == 9 &&
         u16_le(b, 4) == 0x0300;
}

}  // namespace

bool looks_like_svg(std::string_view bytes) {
  std::string_view text = bytes.substr(0, kSvgWindow);
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (!is_utf8_up_to_a_cut(text)) return false;
  text = skip_leading_white_space(text);
  if (text.size() < 4) return false;
  if (text.starts_with("<svg")) return true;
  if (!text.starts_with("<?xml")) return false;
  const std::size_t element = text.find("<svg");
  return element != std::string_view::npos && element < kSvgAfterDeclaration;
}

Result<RecognizedType> detect_image_bytes(std::string_view b) {
  if (matches_at(b, 0, "\x89PNG\r\n\x1A\n")) return kPng;
  if (matches_at(b, 0, "\xFF\xD8\xFF")) return kJpeg;
  if (matches_at(b, 0, "GIF87a") || matches_at(b, 0, "GIF89a")) return kGif;
  if (matches_at(b, 0, "RIFF") && matches_at(b, 8, "WEBP")) return kWebp;
  if (matches_at(b, 0, "BM")) return kBmp;
  if (matches_at(b, 0, std::string_view("II*\0", 4)) || matches_at(b, 0, std::string_view("MM\0*", 4))) return kTiff;
  if (b.size() >= 44 && u32_le(b, 0) == 1 && matches_at(b, 40, " EMF")) return kEmf;
  if (matches_at(b, 0, "\xD7\xCD\xC6\x9A")) return kWmf;
  if (is_plain_wmf(b)) return kWmf;
  if (looks_like_svg(b)) return kSvg;
  return fail(std::string(kUnsupportedImageCode), std::string(kUnsupportedImageMessage));
}

}  // namespace varnel::documents::assets
