#pragma once

// Character classes and reference decoding shared by the XML reader, the tree and the XML
// utilities. Input is UTF-8; every byte at or above 0x80 counts as a name character, so names
// are checked for their ASCII structure only (the byte sequences were validated as UTF-8 before).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zembra::xml {

namespace chars {

enum : std::uint8_t {
  kNameStart = 1,   // may begin a name
  kName = 2,        // may continue a name
  kSpace = 4,       // XML white space: space, tab, line feed, carriage return
  kForbidden = 8,   // a C0 control that XML does not allow anywhere
};

// A plain array, so that a lookup is one load even in unoptimised builds.
struct ByteTable {
  std::uint8_t at[256];
};

constexpr void set(ByteTable& table, std::string_view bytes, std::uint8_t value) {
  for (char c : bytes) table.at[static_cast<unsigned char>(c)] = value;
}

constexpr ByteTable make_table() {
  ByteTable table{};
  for (int c = 0; c < 0x20; ++c) table.at[c] = kForbidden;
  set(table, " \t\n\r", kSpace);
  for (int c = 0x80; c < 0x100; ++c) table.at[c] = kNameStart | kName;
  set(table, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_:", kNameStart | kName);
  set(table, "0123456789-.", kName);
  return table;
}
inline constexpr ByteTable kTable = make_table();

inline bool is_space(char c) { return kTable.at[static_cast<unsigned char>(c)] & kSpace; }
inline bool is_name_start(char c) { return kTable.at[static_cast<unsigned char>(c)] & kNameStart; }
inline bool is_name(char c) { return kTable.at[static_cast<unsigned char>(c)] & kName; }
inline bool is_forbidden(char c) { return kTable.at[static_cast<unsigned char>(c)] & kForbidden; }

// True for a character XML allows in a document.
constexpr bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace chars

// The character a numeric reference names ("#65", "#x41"; the name between "&" and ";"), or
// nothing when the reference is malformed, overflows or names a character XML does not allow
// (NUL, most C0 controls, surrogates, U+FFFE, U+FFFF, beyond U+10FFFF).
std::optional<char32_t> decode_char_ref(std::string_view name);

// The text of one of the five predefined entities ("lt", "gt", "amp", "apos", "quot"), or an
// empty view for any other name.
std::string_view predefined_entity(std::string_view name);

// Appends what the reference `name` (between "&" and ";") stands for in XML without a DTD: a
// predefined entity or a valid character reference. False, appending nothing, for any other.
bool append_reference(std::string& out, std::string_view name);

// Appends `raw` character data with line ends normalised: CR LF and a lone CR become LF.
void append_normalized_text(std::string& out, std::string_view raw);

// True when an attribute value needs decoding (it holds a reference or white space other than
// spaces).
bool attribute_needs_decoding(std::string_view raw);

// Appends the value of a raw attribute value as XML gives it without a DTD: references
// resolved, and tab, line feed and carriage return each one space (CR LF one space), while a
// character reference keeps the character it names. Returns npos, or the offset in `raw` of a
// reference that cannot be resolved.
std::size_t append_attribute_value(std::string& out, std::string_view raw);

// True when the name is an XML name by the ASCII rules above (non-empty, a name-start byte, then
// name bytes).
bool is_name(std::string_view name);

}  // namespace zembra::xml
