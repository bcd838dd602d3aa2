#pragma once

// The generic JSON and MessagePack writers and readers, derived from the codec tables of
// record.hpp. Include this header only where values are written or read; types declare their
// tables with record.hpp alone.
//
//   Result<std::string> json = codec::to_json(box);
//   Result<std::vector<std::uint8_t>> bytes = codec::to_msgpack(box, codec::RecordForm::Array);
//   Result<BoundingBox> back = codec::from_msgpack<BoundingBox>(*bytes);
//
// Value kinds:
//   bool, integers, float/double, std::string, std::filesystem::path (text; a path that is not
//   UTF-8 cannot be written), std::optional<T> and std::unique_ptr<T> (null when absent),
//   utils::Box<T> (like std::unique_ptr), std::shared_ptr<const T> (written as the record it
//   points to), std::vector<T> (list), std::vector<std::uint8_t> and utils::SharedBytes (byte
//   buffer), std::pair (two-element array), std::array<T, N> (N-element array), text-keyed maps
//   (InsertionOrderedMap in insertion order, std::map in byte order), JsonValue, records,
//   fieldless enumerations and internally tagged unions. Other types specialise ValueCodec.

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zembra/codec/content.hpp"
#include "zembra/codec/error.hpp"
#include "zembra/codec/json_reader.hpp"
#include "zembra/codec/json_value.hpp"
#include "zembra/codec/json_writer.hpp"
#include "zembra/codec/msgpack_reader.hpp"
#include "zembra/codec/msgpack_writer.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/codec/value.hpp"
#include "zembra/result.hpp"
#include "zembra/utils/box.hpp"
#include "zembra/utils/ordered_map.hpp"
#include "zembra/utils/shared_bytes.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::codec {

// Specialised per value type: `write(Writer&, const T&)` for JsonWriter and MsgpackWriter, and
// `read(Source&, const Head&, T&)` for the readers of value.hpp, given the value's head.
template <class T>
struct ValueCodec;

template <class Writer, class T>
void write_value(Writer& writer, const T& value) {
  ValueCodec<T>::write(writer, value);
}

template <class Source, class T>
Status read_value(Source& source, T& out) {
  const Head head = ZEMBRA_TRY(source.next_value());
  return ValueCodec<T>::read(source, head, out);
}

template <class Source>
ZembraError type_error(const Source& source, const Head& head, std::string_view expected) {
  return source.error(CodecErrorKind::InvalidType, invalid_type_text(describe(head, source.null_words()), expected));
}

// ---- scalars ----------------------------------------------------------------------------------

template <>
struct ValueCodec<bool> {
  template <class Writer>
  static void write(Writer& writer, bool value) {
    writer.boolean(value);
  }
  template <class Source>
  static Status read(Source& source, const Head& head, bool& out) {
    if (head.kind != ValueKind::Bool) return type_error(source, head, "a boolean");
    out = head.boolean;
    return {};
  }
};

template <class T>
constexpr std::string_view integer_type_name() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct ValueCodec<T> {
  template <class Writer>
  static void write(Writer& writer, T value) {
    if constexpr (std::is_signed_v<T>)
      writer.signed_integer(value);
    else
      writer.unsigned_integer(value);
  }
  template <class Source>
  static Status read(Source& source, const Head& head, T& out) {
    constexpr auto name = integer_type_name<T>();
    if (head.kind == ValueKind::UInt) {
      if (head.uint > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return source.error(CodecErrorKind::InvalidValue, invalid_value_text(describe_unsigned(head.uint), name));
      out = static_cast<T>(head.uint);
      return {};
    }
    if (head.kind == ValueKind::Int) {
      const bool fits = std::is_signed_v<T>
                            ? head.sint >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                                  head.sint <= static_cast<std::int64_t>(std::numeric_limits<T>::max())
                            : head.sint >= 0 && static_cast<std::uint64_t>(head.sint) <=
                                                    static_cast<std::uint64_t>(std::numeric_limits<T>::max());
      if (!fits)
        return source.error(CodecErrorKind::InvalidValue, invalid_value_text(describe_signed(head.sint), name));
      out = static_cast<T>(head.sint);
      return {};
    }
    return type_error(source, head, name);
  }
};

template <class T>
  requires std::is_floating_point_v<T>
struct ValueCodec<T> {
  template <class Writer>
  static void write(Writer& writer, T value) {
    if constexpr (sizeof(T) == 4)
      writer.float32(value);
    else
      writer.float64(static_cast<double>(value));
  }
  template <class Source>
  static Status read(Source& source, const Head& head, T& out) {
    switch (head.kind) {
      case ValueKind::Float: out = static_cast<T>(head.number); return {};
      case ValueKind::UInt: out = static_cast<T>(head.uint); return {};
      case ValueKind::Int: out = static_cast<T>(head.sint); return {};
      default: return type_error(source, head, sizeof(T) == 4 ? "f32" : "f64");
    }
  }
};

// Text: a JSON string; in MessagePack a str, or a bin holding valid UTF-8.
template <class Source>
Result<std::string_view> read_text(Source& source, const Head& head) {
  if (head.kind == ValueKind::Str) return head.text;
  if (head.kind == ValueKind::Bin) {
    if (!utils::is_valid_utf8(head.text))
      return source.error(CodecErrorKind::InvalidValue, invalid_value_text("byte array", "a string"));
    return head.text;
  }
  return type_error(source, head, "a string");
}

template <>
struct ValueCodec<std::string> {
  template <class Writer>
  static void write(Writer& writer, const std::string& value) {
    writer.string(value);
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::string& out) {
    out.assign(ZEMBRA_TRY(read_text(source, head)));
    return {};
  }
};

template <>
struct ValueCodec<std::filesystem::path> {
  template <class Writer>
  static void write(Writer& writer, const std::filesystem::path& value) {
    if (!utils::is_valid_utf8(value.native()))
      return writer.fail(make_codec_error(CodecErrorKind::Write, std::string(kPathNotUtf8), 0));
    writer.string(value.native());
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::filesystem::path& out) {
    out = std::filesystem::path(std::string(ZEMBRA_TRY(read_text(source, head))));
    return {};
  }
};

// ---- absent values and pointers -----------------------------------------------------------------

template <class T>
struct ValueCodec<std::optional<T>> {
  template <class Writer>
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value)
      write_value(writer, *value);
    else
      writer.null();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::optional<T>& out) {
    if (head.kind == ValueKind::Null) {
      out.reset();
      return {};
    }
    T value{};
    ZEMBRA_TRY_VOID(ValueCodec<T>::read(source, head, value));
    out = std::move(value);
    return {};
  }
};

template <class T>
struct ValueCodec<std::unique_ptr<T>> {
  template <class Writer>
  static void write(Writer& writer, const std::unique_ptr<T>& value) {
    if (value)
      write_value(writer, *value);
    else
      writer.null();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::unique_ptr<T>& out) {
    if (head.kind == ValueKind::Null) {
      out.reset();
      return {};
    }
    auto value = std::make_unique<T>();
    ZEMBRA_TRY_VOID(ValueCodec<T>::read(source, head, *value));
    out = std::move(value);
    return {};
  }
};

template <class T>
struct ValueCodec<utils::Box<T>> {
  template <class Writer>
  static void write(Writer& writer, const utils::Box<T>& value) {
    if (value)
      write_value(writer, *value);
    else
      writer.null();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, utils::Box<T>& out) {
    if (head.kind == ValueKind::Null) {
      out.reset();
      return {};
    }
    utils::Box<T> value(T{});
    ZEMBRA_TRY_VOID(ValueCodec<T>::read(source, head, *value));
    out = std::move(value);
    return {};
  }
};

// A shared record is written exactly like the record; reading gives a new shared one.
template <class T>
struct ValueCodec<std::shared_ptr<const T>> {
  template <class Writer>
  static void write(Writer& writer, const std::shared_ptr<const T>& value) {
    if (value)
      write_value(writer, *value);
    else
      writer.null();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::shared_ptr<const T>& out) {
    auto value = std::make_shared<T>();
    ZEMBRA_TRY_VOID(ValueCodec<T>::read(source, head, *value));
    out = std::move(value);
    return {};
  }
};

// ---- lists, byte buffers, pairs, maps ----------------------------------------------------------

template <class T>
struct ValueCodec<std::vector<T>> {
  template <class Writer>
  static void write(Writer& writer, const std::vector<T>& list) {
    writer.begin_array(list.size());
    for (const T& element : list) {
      if (!writer.ok()) return;
      write_value(writer, element);
    }
    writer.end_array();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::vector<T>& out) {
    if constexpr (Source::kBinAsRecordArray)
      if (head.kind == ValueKind::Bin) return read_bytes_as_list(source, head, out);
    if (head.kind != ValueKind::Array) return type_error(source, head, "a sequence");
    out.clear();
    // The reader has checked the count against the input that is left.
    if (head.counted) out.reserve(head.count);
    while (ZEMBRA_TRY(source.next_element())) {
      T element{};
      ZEMBRA_TRY_VOID(read_value(source, element));
      out.push_back(std::move(element));
    }
    return {};
  }
};

// A MessagePack bin where a list stands: a list of its bytes as unsigned integers.
template <class Source, class T>
Status read_bytes_as_list(Source& source, const Head& head, std::vector<T>& out) {
  out.clear();
  const std::string_view bytes = head.text;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    Head element;
    element.kind = ValueKind::UInt;
    element.uint = static_cast<std::uint8_t>(c);
    element.form = element.uint <= 0x7F ? IntForm::FixInt : IntForm::U8;
    element.byte_element = true;
    T value{};
    ZEMBRA_TRY_VOID(ValueCodec<T>::read(source, element, value));
    out.push_back(std::move(value));
  }
  return {};
}

// A byte buffer: bin in MessagePack, an array of numbers in JSON. Reads also take a JSON string
// (its bytes), a MessagePack str, and an array of integers 0 to 255.
template <>
struct ValueCodec<std::vector<std::uint8_t>> {
  template <class Writer>
  static void write(Writer& writer, const std::vector<std::uint8_t>& bytes) {
    writer.bytes(bytes);
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::vector<std::uint8_t>& out) {
    if (head.kind == ValueKind::Bin || head.kind == ValueKind::Str) {
      out.assign(head.text.begin(), head.text.end());
      return {};
    }
    if (head.kind != ValueKind::Array) return type_error(source, head, "a byte array");
    out.clear();
    if (head.counted) out.reserve(head.count);
    while (ZEMBRA_TRY(source.next_element())) {
      std::uint8_t byte = 0;
      ZEMBRA_TRY_VOID(read_value(source, byte));
      out.push_back(byte);
    }
    return {};
  }
};

template <>
struct ValueCodec<utils::SharedBytes> {
  template <class Writer>
  static void write(Writer& writer, const utils::SharedBytes& bytes) {
    writer.bytes(bytes.span());
  }
  template <class Source>
  static Status read(Source& source, const Head& head, utils::SharedBytes& out) {
    std::vector<std::uint8_t> bytes;
    ZEMBRA_TRY_VOID(ValueCodec<std::vector<std::uint8_t>>::read(source, head, bytes));
    out = utils::SharedBytes(std::move(bytes));
    return {};
  }
};

// A fixed group of N values: an array of exactly N elements ("a tuple of size N").
template <class T, std::size_t N>
struct ValueCodec<std::array<T, N>> {
  template <class Writer>
  static void write(Writer& writer, const std::array<T, N>& group) {
    writer.begin_array(N);
    for (const T& member : group) write_value(writer, member);
    writer.end_array();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::array<T, N>& out) {
    const std::string expecting = "a tuple of size " + std::to_string(N);
    if (head.kind != ValueKind::Array) return type_error(source, head, expecting);
    for (std::size_t i = 0; i < N; ++i) {
      if (!ZEMBRA_TRY(source.next_element()))
        return source.error(CodecErrorKind::InvalidLength, invalid_length_text(i, expecting));
      ZEMBRA_TRY_VOID(read_value(source, out[i]));
    }
    if (ZEMBRA_TRY(source.next_element())) return source.too_many_elements(head, N, expecting);
    return {};
  }
};

// A set in its own order: an array of its members.
template <class T>
struct ValueCodec<utils::InsertionOrderedSet<T>> {
  template <class Writer>
  static void write(Writer& writer, const utils::InsertionOrderedSet<T>& set) {
    writer.begin_array(set.size());
    for (const T& member : set) {
      if (!writer.ok()) return;
      write_value(writer, member);
    }
    writer.end_array();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, utils::InsertionOrderedSet<T>& out) {
    std::vector<T> members;
    ZEMBRA_TRY_VOID(ValueCodec<std::vector<T>>::read(source, head, members));
    out = {};
    for (T& member : members) out.insert(std::move(member));
    return {};
  }
};

template <class A, class B>
struct ValueCodec<std::pair<A, B>> {
  template <class Writer>
  static void write(Writer& writer, const std::pair<A, B>& pair) {
    writer.begin_array(2);
    write_value(writer, pair.first);
    write_value(writer, pair.second);
    writer.end_array();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, std::pair<A, B>& out) {
    if (head.kind != ValueKind::Array) return type_error(source, head, "a tuple of size 2");
    for (std::size_t i = 0; i < 2; ++i) {
      if (!ZEMBRA_TRY(source.next_element()))
        return source.error(CodecErrorKind::InvalidLength, invalid_length_text(i, "a tuple of size 2"));
      ZEMBRA_TRY_VOID(i == 0 ? read_value(source, out.first) : read_value(source, out.second));
    }
    if (ZEMBRA_TRY(source.next_element())) return source.too_many_elements(head, 2, "a tuple of size 2");
    return {};
  }
};

// Text-keyed maps; a key given twice keeps its last value.
template <class Map>
struct TextMapCodec {
  template <class Writer>
  static void write(Writer& writer, const Map& map) {
    writer.begin_map(map.size());
    for (const auto& [key, value] : map) {
      if (!writer.ok()) return;
      writer.key(key);
      write_value(writer, value);
    }
    writer.end_map();
  }
  template <class Source>
  static Status read(Source& source, const Head& head, Map& out) {
    if (head.kind != ValueKind::Map) return type_error(source, head, "a map");
    out.clear();
    Head key_head;
    while (ZEMBRA_TRY(source.next_key(key_head))) {
      // Copied before the value is read: the reader may reuse the key's storage.
      std::string key(ZEMBRA_TRY(read_text(source, key_head)));
      typename Map::mapped_type value{};
      ZEMBRA_TRY_VOID(read_value(source, value));
      out.insert_or_assign(std::move(key), std::move(value));
    }
    return {};
  }
};

template <class V>
struct ValueCodec<utils::InsertionOrderedMap<std::string, V>>
    : TextMapCodec<utils::InsertionOrderedMap<std::string, V>> {};
template <class V>
struct ValueCodec<std::map<std::string, V>> : TextMapCodec<std::map<std::string, V>> {};

// ---- free-form JSON values ---------------------------------------------------------------------

template <>
struct ValueCodec<JsonValue> {
  template <class Writer>
  static void write(Writer& writer, const JsonValue& value) {
    if (value.is_null()) return writer.null();
    if (const auto* b = value.as_bool()) return writer.boolean(*b);
    if (const auto* i = value.as_signed()) return writer.signed_integer(*i);
    if (const auto* u = value.as_unsigned()) return writer.unsigned_integer(*u);
    if (const auto* d = value.as_double()) return writer.float64(*d);
    if (const auto* s = value.as_string()) return writer.string(*s);
    if (const auto* a = value.as_array()) return write_value(writer, *a);
    if (const auto* o = value.as_object()) return write_value(writer, *o);
  }
  template <class Source>
  static Status read(Source& source, const Head& head, JsonValue& out) {
    switch (head.kind) {
      case ValueKind::Null: out = JsonValue(); return {};
      case ValueKind::Bool: out = JsonValue(head.boolean); return {};
      case ValueKind::UInt: out = JsonValue(head.uint); return {};
      case ValueKind::Int:
        out = head.sint >= 0 ? JsonValue(static_cast<std::uint64_t>(head.sint)) : JsonValue(head.sint);
        return {};
      case ValueKind::Float: out = JsonValue(head.number); return {};
      case ValueKind::Str: out = JsonValue(std::string(head.text)); return {};
      case ValueKind::Array: {
        JsonValue::Array array;
        ZEMBRA_TRY_VOID(ValueCodec<JsonValue::Array>::read(source, head, array));
        out = JsonValue(std::move(array));
        return {};
      }
      case ValueKind::Map: {
        JsonValue::Object object;
        ZEMBRA_TRY_VOID(ValueCodec<JsonValue::Object>::read(source, head, object));
        out = JsonValue(std::move(object));
        return {};
      }
      default: return type_error(source, head, "any valid JSON value");
    }
  }
};

// ---- records -----------------------------------------------------------------------------------

template <class Member>
bool is_skipped(WriteRule rule, const Member& value) {
  switch (rule) {
    case WriteRule::Always: return false;
    case WriteRule::WhenPresent:
      if constexpr (requires { static_cast<bool>(value); }) return !static_cast<bool>(value);
      return false;
    case WriteRule::WhenNotEmpty:
      if constexpr (requires { value.empty(); }) return value.empty();
      return false;
    case WriteRule::WhenTrue:
      if constexpr (std::is_same_v<Member, bool>) return !value;
      return false;
    case WriteRule::WhenNonZero:
      if constexpr (std::is_arithmetic_v<Member>) return value == Member{};
      return false;
  }
  return false;
}

template <class T>
std::string record_expecting() {
  constexpr const auto& table = record_table<T>;
  return std::string(table.kind) + " " + std::string(table.name);
}

// The array-length text: "struct BoundingBox with 4 elements".
template <class T>
std::string record_length_text() {
  constexpr const auto& table = record_table<T>;
  constexpr std::size_t n = std::remove_cvref_t<decltype(table)>::kFieldCount;
  return record_expecting<T>() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

// How many fields the write rules keep.
template <class T>
std::size_t written_field_count(const T& value) {
  constexpr const auto& table = record_table<T>;
  std::size_t count = 0;
  std::apply([&](const auto&... field) { ((count += is_skipped(field.write, value.*field.member) ? 0 : 1), ...); },
             table.fields);
  return count;
}

// The header count of the record in the writer's form.
template <class Writer, class T>
std::size_t record_entry_count(const Writer& writer, const T& value) {
  constexpr const auto& table = record_table<T>;
  if (writer.keyed() || table.compact_positional) return written_field_count(value);
  return std::remove_cvref_t<decltype(table)>::kFieldCount;
}

// The fields without the record's header (a tagged union puts its tag first).
template <class Writer, class T>
void write_record_body(Writer& writer, const T& value) {
  constexpr const auto& table = record_table<T>;
  const bool keyed = writer.keyed();
  std::apply(
      [&](const auto&... field) {
        const auto one = [&](const auto& f) {
          const bool skipped = is_skipped(f.write, value.*f.member);
          if (keyed) {
            if (skipped) return;
            writer.key(f.name);
          } else if (skipped && table.compact_positional) {
            return;
          }
          write_value(writer, value.*f.member);
        };
        (one(field), ...);
        (void)one;
      },
      table.fields);
}

template <class T, class Field>
void apply_default(const Field& field, T& out) {
  using Member = typename Field::member_type;
  if (field.make_default)
    out.*field.member = field.make_default();
  else
    out.*field.member = Member{};
}

template <class Source, class T, std::size_t... I>
Status read_field_at(Source& source, const Head& head, T& out, std::size_t index, std::index_sequence<I...>) {
  constexpr const auto& table = record_table<T>;
  Status status;
  (void)((index == I ? (status = ValueCodec<typename std::tuple_element_t<I, std::remove_cvref_t<decltype(
                                                  table.fields)>>::member_type>::read(source, head,
                                                                                     out.*std::get<I>(table.fields)
                                                                                              .member),
                        true)
                     : false) ||
         ...);
  return status;
}

template <class T, std::size_t... I>
std::size_t field_index_by_name(std::string_view key, std::index_sequence<I...>) {
  (void)key;  // unused by a record without fields
  constexpr const auto& table = record_table<T>;
  std::size_t found = sizeof...(I);
  (void)((std::get<I>(table.fields).names(key) ? (found = I, true) : false) || ...);
  return found;
}

template <class T, std::size_t... I>
std::string_view field_name_at(std::size_t index, std::index_sequence<I...>) {
  constexpr const auto& table = record_table<T>;
  std::string_view name;
  (void)((index == I ? (name = std::get<I>(table.fields).name, true) : false) || ...);
  return name;
}

template <class Source, class T>
Status read_record_map(Source& source, T& out) {
  constexpr const auto& table = record_table<T>;
  constexpr std::size_t n = std::remove_cvref_t<decltype(table)>::kFieldCount;
  constexpr auto indices = std::make_index_sequence<n>();
  std::array<bool, n> seen{};
  Head key;
  while (ZEMBRA_TRY(source.next_key(key))) {
    std::size_t index = n;
    switch (key.kind) {
      case ValueKind::Str:
      case ValueKind::Bin:
        index = field_index_by_name<T>(key.text, indices);
        break;
      case ValueKind::UInt:
        // Inside a tagged union only some unsigned forms name a position.
        if (Source::kBuffered && (key.form == IntForm::U16 || key.form == IntForm::U32))
          return type_error(source, key, "field identifier");
        index = key.uint < n ? static_cast<std::size_t>(key.uint) : n;
        break;
      default:
        return type_error(source, key, "field identifier");
    }
    if (index == n) {
      ZEMBRA_TRY_VOID(skip_value(source));
      continue;
    }
    if (seen[index])
      return source.error(CodecErrorKind::DuplicateField, duplicate_field_text(field_name_at<T>(index, indices)));
    seen[index] = true;
    const Head value = ZEMBRA_TRY(source.next_value());
    ZEMBRA_TRY_VOID(read_field_at(source, value, out, index, indices));
  }
  Status status;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... field) {
        const auto one = [&](const auto& f) {
          const bool met = seen[i++];
          if (met || !status.ok()) return;
          if (f.required)
            status = source.error(CodecErrorKind::MissingField, missing_field_text(f.name));
          else
            apply_default(f, out);
        };
        (one(field), ...);
        (void)one;
      },
      table.fields);
  return status;
}

// The array form; `next_element` gives the head of the next position, or nothing when the array
// has ended, which `ended` then reports.
template <class Source, class T, class NextElement>
Status read_record_positions(Source& source, T& out, NextElement next_element, bool& ended) {
  constexpr const auto& table = record_table<T>;
  constexpr std::size_t n = std::remove_cvref_t<decltype(table)>::kFieldCount;
  Status status;
  ended = false;
  std::size_t position = 0;
  std::apply(
      [&](const auto&... field) {
        const auto one = [&](const auto& f) {
          const std::size_t here = position++;
          if (!status.ok()) return;
          if (!ended) {
            Result<std::optional<Head>> element = next_element();
            if (!element.ok()) {
              status = std::move(element).error();
              return;
            }
            if (element->has_value()) {
              status = ValueCodec<typename std::remove_cvref_t<decltype(f)>::member_type>::read(
                  source, **element, out.*f.member);
              return;
            }
            ended = true;
          }
          if (f.default_in_array)
            apply_default(f, out);
          else
            status = source.error(CodecErrorKind::InvalidLength, invalid_length_text(here, record_length_text<T>()));
        };
        (one(field), ...);
        (void)one;
      },
      table.fields);
  (void)n;
  return status;
}

template <class Source, class T>
Status read_record_array(Source& source, const Head& head, T& out) {
  constexpr std::size_t n = std::remove_cvref_t<decltype(record_table<T>)>::kFieldCount;
  bool ended = false;
  ZEMBRA_TRY_VOID(read_record_positions(
      source, out,
      [&]() -> Result<std::optional<Head>> {
        if (!ZEMBRA_TRY(source.next_element())) return std::optional<Head>();
        return std::optional<Head>(ZEMBRA_TRY(source.next_value()));
      },
      ended));
  // When every position was filled the array must end here.
  if (!ended && ZEMBRA_TRY(source.next_element())) return source.too_many_elements(head, n, record_length_text<T>());
  return {};
}

// A MessagePack bin in a record's place: an array of its bytes as unsigned integers.
template <class Source, class T>
Status read_record_bytes(Source& source, const Head& head, T& out) {
  constexpr std::size_t n = std::remove_cvref_t<decltype(record_table<T>)>::kFieldCount;
  const std::string_view bytes = head.text;
  std::size_t next = 0;
  bool ended = false;
  ZEMBRA_TRY_VOID(read_record_positions(
      source, out,
      [&]() -> Result<std::optional<Head>> {
        if (next >= bytes.size()) return std::optional<Head>();
        Head element;
        element.kind = ValueKind::UInt;
        element.uint = static_cast<std::uint8_t>(bytes[next++]);
        element.form = element.uint <= 0x7F ? IntForm::FixInt : IntForm::U8;
        element.byte_element = true;
        return std::optional<Head>(element);
      },
      ended));
  if (bytes.size() > n) return source.too_many_elements(head, n, record_length_text<T>());
  return {};
}

template <Record T>
struct ValueCodec<T> {
  template <class Writer>
  static void write(Writer& writer, const T& value) {
    const std::size_t count = record_entry_count(writer, value);
    if (writer.keyed()) {
      writer.begin_map(count);
      write_record_body(writer, value);
      writer.end_map();
    } else {
      writer.begin_array(count);
      write_record_body(writer, value);
      writer.end_array();
    }
  }
  template <class Source>
  static Status read(Source& source, const Head& head, T& out) {
    if (head.kind == ValueKind::Map) return read_record_map(source, out);
    if (head.kind == ValueKind::Array) return read_record_array(source, head, out);
    if constexpr (Source::kBinAsRecordArray)
      if (head.kind == ValueKind::Bin) return read_record_bytes(source, head, out);
    return type_error(source, head, record_expecting<T>());
  }
};

// ---- enumerations ------------------------------------------------------------------------------

template <class Source, std::size_t N>
Result<std::size_t> variant_by_name(const Source& source, std::string_view name,
                                    const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return i;
  return source.error(CodecErrorKind::UnknownVariant, unknown_variant_text(name, names.data(), N));
}

template <class Source, std::size_t N>
Result<std::size_t> variant_by_index(const Source& source, std::uint64_t index) {
  if (index >= N)
    return source.error(CodecErrorKind::InvalidValue,
                        invalid_value_text(describe_unsigned(index), "variant index 0 <= i < " + std::to_string(N)));
  return static_cast<std::size_t>(index);
}

// A value that names a variant: by name (str, or bin in MessagePack) or, in MessagePack, by index.
template <class Source, std::size_t N>
Result<std::size_t> variant_identifier(const Source& source, const Head& head,
                                       const std::array<std::string_view, N>& names, bool index_allowed) {
  if (head.kind == ValueKind::Str) return variant_by_name(source, head.text, names);
  if (head.kind == ValueKind::Bin && !Source::kJson) return variant_by_name(source, head.text, names);
  if (head.kind == ValueKind::UInt && index_allowed) return variant_by_index<Source, N>(source, head.uint);
  return type_error(source, head, "variant identifier");
}

template <Enumeration E>
struct ValueCodec<E> {
  static constexpr const auto& table() { return enum_table<E>; }
  static constexpr std::size_t kCount = std::tuple_size_v<decltype(enum_table<E>.names)>;

  template <class Writer>
  static void write(Writer& writer, E value) {
    writer.string(table().names[static_cast<std::size_t>(value)]);
  }

  template <class Source>
  static Status read(Source& source, const Head& head, E& out) {
    const std::string expecting = "enum " + std::string(table().name);
    // A byte of a bin read as a sequence is a bare integer, which names no variant.
    if (head.byte_element) return type_error(source, head, expecting);
    std::size_t index = 0;
    if constexpr (Source::kBuffered) {
      // From buffered content: a name, or a one-entry map from a name to null.
      if (head.kind == ValueKind::Str) {
        index = ZEMBRA_TRY(variant_by_name(source, head.text, table().names));
      } else if (head.kind == ValueKind::Map) {
        index = ZEMBRA_TRY(read_single_entry(source, head, /*index_allowed=*/false));
      } else {
        return type_error(source, head, "string or map");
      }
    } else if constexpr (Source::kJson) {
      if (head.kind == ValueKind::Str) {
        index = ZEMBRA_TRY(variant_by_name(source, head.text, table().names));
      } else if (head.kind == ValueKind::Map) {
        index = ZEMBRA_TRY(read_single_entry(source, head, false));
      } else {
        return source.error(CodecErrorKind::Syntax, "expected value");
      }
    } else {
      if (head.kind == ValueKind::Str || head.kind == ValueKind::Bin || head.kind == ValueKind::UInt) {
        index = ZEMBRA_TRY(variant_identifier(source, head, table().names, true));
      } else if (head.kind == ValueKind::Map) {
        if (head.count != 1)
          return source.error(CodecErrorKind::InvalidLength, invalid_length_text(head.count, "map with a single key"));
        index = ZEMBRA_TRY(read_single_entry(source, head, true));
      } else {
        return type_error(source, head, expecting);
      }
    }
    out = static_cast<E>(index);
    return {};
  }

 private:
  // {"name": null}: exactly one entry whose value is null.
  template <class Source>
  static Result<std::size_t> read_single_entry(Source& source, const Head& head, bool index_allowed) {
    const auto not_single = [&] {
      return source.error(CodecErrorKind::InvalidValue, invalid_value_text("map", "map with a single key"));
    };
    if (head.counted && head.count != 1) return not_single();
    Head key;
    if (!ZEMBRA_TRY(source.next_key(key))) return not_single();
    const std::size_t index = ZEMBRA_TRY(variant_identifier(source, key, table().names, index_allowed));
    const Head value = ZEMBRA_TRY(source.next_value());
    if (value.kind != ValueKind::Null) return type_error(source, value, "unit variant");
    if (ZEMBRA_TRY(source.next_key(key))) return not_single();
    return index;
  }
};

// ---- internally tagged unions ------------------------------------------------------------------

template <class U>
struct UnionCodecBase {
  static constexpr const auto& table() { return union_table<U>; }
  using Variant = std::remove_cvref_t<decltype(std::declval<U>().*(union_table<U>.choice))>;
  static constexpr std::size_t kCount = std::variant_size_v<Variant>;
};

template <TaggedUnion U>
struct ValueCodec<U> : UnionCodecBase<U> {
  using Base = UnionCodecBase<U>;
  using Variant = typename Base::Variant;

  template <class Writer>
  static void write(Writer& writer, const U& value) {
    const Variant& choice = value.*(Base::table().choice);
    const std::string_view name = Base::table().names[choice.index()];
    std::visit(
        [&](const auto& alternative) {
          const std::size_t count = record_entry_count(writer, alternative) + 1;
          if (writer.keyed()) {
            writer.begin_map(count);
            writer.key(Base::table().tag);
            writer.string(name);
            write_record_body(writer, alternative);
            writer.end_map();
          } else {
            writer.begin_array(count);
            writer.string(name);
            write_record_body(writer, alternative);
            writer.end_array();
          }
        },
        choice);
  }

  template <class Source>
  static Status read(Source& source, const Head& head, U& out) {
    const std::string expecting = "internally tagged enum " + std::string(Base::table().name);
    if (head.kind != ValueKind::Map && head.kind != ValueKind::Array) return type_error(source, head, expecting);
    Content whole = ZEMBRA_TRY(buffer_value(source, head));
    const bool from_json = Source::kJson || (Source::kBuffered && source_from_json(source));
    const std::string suffix = source.position_suffix();
    ContentSource errors(whole, from_json, suffix);

    // Split the tag from the alternative's own fields.
    Content rest;
    rest.kind = whole.kind;
    const Content* tag_value = nullptr;
    if (whole.kind == ValueKind::Map) {
      for (std::size_t i = 0; i + 1 < whole.items.size(); i += 2) {
        Content& key = whole.items[i];
        const bool is_tag = (key.kind == ValueKind::Str || key.kind == ValueKind::Bin) && key.text == Base::table().tag;
        if (is_tag) {
          if (tag_value) return errors.error(CodecErrorKind::DuplicateField, duplicate_field_text(Base::table().tag));
          tag_value = &whole.items[i + 1];
          continue;
        }
        rest.items.push_back(std::move(key));
        rest.items.push_back(std::move(whole.items[i + 1]));
      }
    } else if (!whole.items.empty()) {
      tag_value = &whole.items[0];
      for (std::size_t i = 1; i < whole.items.size(); ++i) rest.items.push_back(std::move(whole.items[i]));
    }
    if (!tag_value) return errors.error(CodecErrorKind::MissingField, missing_field_text(Base::table().tag));
    const std::size_t index = ZEMBRA_TRY(variant_identifier(errors, tag_value->head(), Base::table().names, !from_json));

    ContentSource inner(rest, from_json, suffix);
    const Head rest_head = ZEMBRA_TRY(inner.next_value());
    return read_alternative(inner, rest_head, out.*(Base::table().choice), index,
                            std::make_index_sequence<Base::kCount>());
  }

 private:
  template <class Source>
  static bool source_from_json(const Source& source) {
    if constexpr (requires { source.from_json(); })
      return source.from_json();
    else
      return false;
  }

  template <std::size_t... I>
  static Status read_alternative(ContentSource& source, const Head& head, Variant& choice, std::size_t index,
                                 std::index_sequence<I...>) {
    Status status;
    (void)((index == I ? (status = read_one<I>(source, head, choice), true) : false) || ...);
    return status;
  }

  template <std::size_t I>
  static Status read_one(ContentSource& source, const Head& head, Variant& choice) {
    using Alternative = std::variant_alternative_t<I, Variant>;
    Alternative alternative{};
    ZEMBRA_TRY_VOID(ValueCodec<Alternative>::read(source, head, alternative));
    choice.template emplace<I>(std::move(alternative));
    return {};
  }
};

// ---- entry points ------------------------------------------------------------------------------

// Appends the compact JSON form. Fails only for a value that cannot be written (a path that is
// not UTF-8).
template <class T>
Status append_json(std::string& out, const T& value) {
  JsonWriter writer(out);
  write_value(writer, value);
  return writer.status();
}

template <class T>
Result<std::string> to_json(const T& value) {
  std::string out;
  ZEMBRA_TRY_VOID(append_json(out, value));
  return out;
}

// Writes through `writer`, whose flavour decides where the bytes go.
template <class T>
Status write_msgpack(MsgpackWriter& writer, const T& value) {
  write_value(writer, value);
  return writer.status();
}

template <class T>
Result<std::vector<std::uint8_t>> to_msgpack(const T& value, RecordForm form) {
  std::vector<std::uint8_t> out;
  MsgpackWriter writer(out, form);
  ZEMBRA_TRY_VOID(write_msgpack(writer, value));
  return out;
}

template <class T>
Result<T> from_json(std::string_view text) {
  JsonSource source(text);
  T value{};
  ZEMBRA_TRY_VOID(read_value(source, value));
  ZEMBRA_TRY_VOID(source.finish());
  return value;
}

template <class T>
Result<T> from_msgpack(std::span<const std::uint8_t> bytes) {
  MsgpackSource source(bytes);
  T value{};
  ZEMBRA_TRY_VOID(read_value(source, value));
  ZEMBRA_TRY_VOID(source.finish());
  return value;
}

}  // namespace zembra::codec
