#include "zembra/xml/chars.hpp"

#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::xml {

std::optional<char32_t> decode_char_ref(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = utils::hex_digit_value(c);
    if (digit < 0 || (!hex && digit > 9)) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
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
    utils::append_utf8(out, *c);
    return true;
  }
  const std::string_view text = predefined_entity(name);
  if (text.empty()) return false;
  out.append(text);
  return true;
}

void append_normalized_text(std::string& out, std::string_view raw) {
  std::size_t from = 0;
  for (std::size_t cr = raw.find('\r'); cr != std::string_view::npos; cr = raw.find('\r', from)) {
    out.append(raw.substr(from, cr - from));
    out.push_back('\n');
    from = cr + 1;
    if (from < raw.size() && raw[from] == '\n') ++from;
  }
  out.append(raw.substr(from));
}

bool attribute_needs_decoding(std::string_view raw) {
  for (char c : raw)
    if (c == '&' || c == '\t' || c == '\n' || c == '\r') return true;
  return false;
}

std::size_t append_attribute_value(std::string& out, std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '&') {
      const std::size_t semicolon = raw.find(';', i);
      if (semicolon == std::string_view::npos || !append_reference(out, raw.substr(i + 1, semicolon - i - 1))) return i;
      i = semicolon + 1;
    } else if (c == '\r') {
      out.push_back(' ');
      i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
    } else {
      out.push_back(c == '\t' || c == '\n' ? ' ' : c);
      ++i;
    }
  }
  return std::string_view::npos;
}

bool is_name(std::string_view name) {
  if (name.empty() || !chars::is_name_start(name[0])) return false;
  for (char c : name.substr(1))
    if (!chars::is_name(c)) return false;
  return true;
}

}  // namespace zembra::xml
