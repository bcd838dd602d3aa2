#include "zembra/xml/chars.hpp"

namespace zembra::xml {

std::optional<char32_t> decode_char_ref(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + digit;
    // Leading zeros are allowed, so the digit count says nothing; stop as soon as the value
    // leaves the code space.
    if (value > 0x10FFFF) return std::nullopt;
  }
  const char32_t c = value;
  if (!chars::is_xml_char(c)) return std::nullopt;
  return c;
}

std::string_view predefined_entity(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (name == "lt") return "<";
      if (name == "gt") return ">";
      break;
    case 3:
      if (name == "amp") return "&";
      break;
    case 4:
      if (name == "apos") return "'";
      if (name == "quot") return "\"";
      break;
    default:
      break;
  }
  return {};
}

bool append_reference(std::string& out, std::string_view name) {
  if (!name.empty() && name[0] == '#') {
    const std::optional<char32_t> c = decode_char_ref(name);
    if (!c) return false;
    append_utf8(out, *c);
    return true;
  }
  const std::string_view text = predefined_entity(name);
  if (text.empty()) return false;
  out.append(text);
  return true;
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

bool is_name(std::string_view name) {
  if (name.empty() || !chars::is_name_start(name[0])) return false;
  for (char c : name.substr(1))
    if (!chars::is_name(c)) return false;
  return true;
}

}  // namespace zembra::xml
