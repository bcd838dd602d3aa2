#include "study/content/text.hpp"

#include "app/foundation/utf8.hpp"

namespace varnel::study::cards::text {

char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  return decode_utf8_at(text, at, length);
}

std::size_t char_length_at(std::string_view text, std::size_t at) {
  std::size_t length = 1;
  decode_at(text, at, length);
  return length;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += char_length_at(text, i)) ++count;
  return count;
}

bool char_count_exceeds(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return false;  // never more characters than bytes
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += char_length_at(text, i)) {
    if (++count > limit) return true;
  }
  return false;
}

bool is_white_space(char32_t c) { return is_unicode_white_space(c); }

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    if (is_control(decode_at(text, i, length))) return true;
    i += length;
  }
  return false;
}

std::string_view trim_white_space(std::string_view text) { return trim_unicode_white_space(text); }

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const bool space = is_white_space(decode_at(text, i, length));
    if (space) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_ascii_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace varnel::study::cards::text
