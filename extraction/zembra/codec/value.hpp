#pragma once

// What the readers see of a value before they decide how to read it. Every reader (JSON text,
// MessagePack bytes, a buffered generic value) offers the same pull interface:
//
//   Result<Head> next_value()        the head of the next value; an array or map is entered
//   Result<bool> next_element()      inside an array: another element follows (read it next)
//   Result<bool> next_key(Head& key) inside a map: another entry follows; its key's head is given,
//                                    its value is read next
//   ZembraError error(kind, text)    an error at the reader's position
//
// Containers are left when next_element/next_key report the end. Entering a container counts
// against the reader's nesting limit, so nothing read through this interface recurses deeper
// than that limit.

#include <cstdint>
#include <string>
#include <string_view>

namespace zembra::codec {

enum class ValueKind : std::uint8_t { Null, Bool, UInt, Int, Float, Str, Bin, Array, Map, Ext };

// How a MessagePack unsigned integer was encoded; some readers care (keys inside tagged unions).
enum class IntForm : std::uint8_t { Text, FixInt, U8, U16, U32, U64 };

struct Head {
  ValueKind kind = ValueKind::Null;
  bool boolean = false;
  std::uint64_t uint = 0;    // UInt
  std::int64_t sint = 0;     // Int: a JSON negative integer or a MessagePack signed form
  double number = 0;         // Float
  bool single = false;       // Float: a MessagePack float 32
  IntForm form = IntForm::Text;
  std::string_view text;     // Str and Bin; valid until the reader's next call
  std::uint32_t count = 0;   // Array, Map (entries), Ext (payload bytes), when `counted`
  bool counted = false;
  bool byte_element = false; // an unsigned integer that is one byte of a bin read as a sequence

  bool is_container() const { return kind == ValueKind::Array || kind == ValueKind::Map; }
};

// The value as the error texts describe it: "integer `5`", "string \"a\"", "sequence", ...
// `null_words` is how the reader calls a null ("null" in JSON, "unit value" in MessagePack).
std::string describe(const Head& head, std::string_view null_words);

}  // namespace zembra::codec
