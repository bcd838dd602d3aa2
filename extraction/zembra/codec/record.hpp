#pragma once

// Codec tables: each record, enumeration and tagged union declares its wire form once, as a
// table next to its type, and the JSON and MessagePack writers and readers are derived from it.
//
//   struct BoundingBox { double x0, y0, x1, y1; };
//   template <>
//   inline constexpr auto codec::record_table<BoundingBox> = codec::record<BoundingBox>(
//       "BoundingBox",
//       codec::field("x0", &BoundingBox::x0), codec::field("y0", &BoundingBox::y0),
//       codec::field("x1", &BoundingBox::x1), codec::field("y1", &BoundingBox::y1));
//
// A field's table entry says:
//   - its wire name (the JSON key and MessagePack map key) and its position (the order of the
//     entries; fields kept only in memory are simply not listed);
//   - its write rule: always (the default), or only when present / not empty / true
//     (`skip_if_absent`, `skip_if_empty`, `skip_if_false`, `skip_if_zero`). In the MessagePack array form every
//     field keeps its position, unless the record is `compact_positional` (the configuration
//     records), where a skipped field takes no position either;
//   - its read default in the object and map forms: a field is required unless it is an optional
//     value (absent when missing) or declared `or_default()` (the member type's empty value) or
//     `or_default(fn)` (the value fn returns);
//   - its array-form rule: a missing trailing position is an error unless `or_default_in_array()`
//     (then the same default applies);
//   - reader aliases: further keys that name the field (`alias("class")`).
//
// Fieldless enumerations list their wire names in variant order (enum_table); internally tagged
// unions name the tag key, the std::variant member and the wire name of each alternative, each
// alternative being a record (union_table), usually a nested struct of the union:
//
//   struct OcrStrategy {
//     struct Auto {};
//     struct ScannedPages { double min_confidence = 0; };
//     std::variant<Auto, ScannedPages> choice;
//   };
//
// The first alternative must not use default member initialisers when it is nested: the union's
// default constructor is checked before the enclosing type is complete. Value-initialisation
// zeroes its members anyway.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

namespace zembra::utils {
template <class T>
class Box;
}  // namespace zembra::utils

namespace zembra::codec {

enum class WriteRule : std::uint8_t { Always, WhenPresent, WhenNotEmpty, WhenTrue, WhenNonZero };

template <class Record, class Member>
struct FieldSpec {
  using record_type = Record;
  using member_type = Member;

  std::string_view name;
  Member Record::*member;
  WriteRule write = WriteRule::Always;
  bool required = true;          // object/map form: a missing key is an error
  bool default_in_array = false; // array form: a missing trailing position takes the default
  Member (*make_default)() = nullptr;  // nullptr: the member type's value-initialised value
  std::array<std::string_view, 2> aliases{};

  constexpr FieldSpec skip_if_absent() const { return with([](FieldSpec& f) { f.write = WriteRule::WhenPresent; }); }
  constexpr FieldSpec skip_if_empty() const { return with([](FieldSpec& f) { f.write = WriteRule::WhenNotEmpty; }); }
  constexpr FieldSpec skip_if_false() const { return with([](FieldSpec& f) { f.write = WriteRule::WhenTrue; }); }
  constexpr FieldSpec skip_if_zero() const { return with([](FieldSpec& f) { f.write = WriteRule::WhenNonZero; }); }
  // A field whose type could be missing (a boxed value) that the reader still requires.
  constexpr FieldSpec required_value() const { return with([](FieldSpec& f) { f.required = true; }); }
  constexpr FieldSpec or_default() const { return with([](FieldSpec& f) { f.required = false; }); }
  constexpr FieldSpec or_default(Member (*make)()) const {
    FieldSpec f = *this;
    f.required = false;
    f.make_default = make;
    return f;
  }
  constexpr FieldSpec or_default_in_array() const {
    return with([](FieldSpec& f) {
      f.required = false;
      f.default_in_array = true;
    });
  }
  constexpr FieldSpec alias(std::string_view other) const {
    FieldSpec f = *this;
    if (f.aliases[0].empty())
      f.aliases[0] = other;
    else
      f.aliases[1] = other;
    return f;
  }

  constexpr bool names(std::string_view key) const {
    return key == name || (!aliases[0].empty() && key == aliases[0]) || (!aliases[1].empty() && key == aliases[1]);
  }

 private:
  template <class Change>
  constexpr FieldSpec with(Change change) const {
    FieldSpec f = *this;
    change(f);
    return f;
  }
};

template <class T>
struct is_optional_like : std::false_type {};
template <class T>
struct is_optional_like<std::optional<T>> : std::true_type {};
template <class T>
struct is_optional_like<std::unique_ptr<T>> : std::true_type {};
template <class T>
struct is_optional_like<utils::Box<T>> : std::true_type {};

// A field entry. Optional members read as absent when their key is missing; every other member
// is required until declared otherwise.
template <class Record, class Member>
constexpr FieldSpec<Record, Member> field(std::string_view name, Member Record::*member) {
  FieldSpec<Record, Member> spec{name, member};
  spec.required = !is_optional_like<Member>::value;
  return spec;
}

template <class Record, class... Fields>
struct RecordTable {
  using record_type = Record;
  static constexpr std::size_t kFieldCount = sizeof...(Fields);

  std::string_view name;               // "BoundingBox", "OcrBoundingGeometry::Rectangle"
  std::string_view kind = "struct";    // "struct", or "struct variant" for a union alternative
  bool compact_positional = false;
  std::tuple<Fields...> fields;

  // The record is a tagged union's alternative: its texts read "struct variant U::V".
  constexpr RecordTable variant() const {
    RecordTable t = *this;
    t.kind = "struct variant";
    return t;
  }
  // In the array form a field that the write rules leave out takes no position.
  constexpr RecordTable positional_without_skipped() const {
    RecordTable t = *this;
    t.compact_positional = true;
    return t;
  }
};

template <class Record, class... Fields>
constexpr RecordTable<Record, Fields...> record(std::string_view name, Fields... fields) {
  return RecordTable<Record, Fields...>{name, "struct", false, std::tuple<Fields...>(fields...)};
}

template <class Enum, std::size_t N>
struct EnumTable {
  std::string_view name;  // "OcrElementLevel"
  std::array<std::string_view, N> names;
};

template <class Enum, std::size_t N>
constexpr EnumTable<Enum, N> enumeration(std::string_view name, const std::string_view (&names)[N]) {
  EnumTable<Enum, N> table{name, {}};
  for (std::size_t i = 0; i < N; ++i) table.names[i] = names[i];
  return table;
}

template <class Union, class Variant, std::size_t N>
struct UnionTable {
  std::string_view name;     // "OcrBoundingGeometry"
  std::string_view tag;      // "type"
  Variant Union::*choice;    // the std::variant member
  std::array<std::string_view, N> names;  // wire name of each alternative, in variant order
};

template <class Union, class Variant, std::size_t N>
constexpr UnionTable<Union, Variant, N> tagged_union(std::string_view name, std::string_view tag,
                                                     Variant Union::*choice, const std::string_view (&names)[N]) {
  static_assert(std::variant_size_v<Variant> == N, "one wire name per alternative");
  UnionTable<Union, Variant, N> table{name, tag, choice, {}};
  for (std::size_t i = 0; i < N; ++i) table.names[i] = names[i];
  return table;
}

struct NoTable {};

// Specialised next to each type.
template <class T>
inline constexpr NoTable record_table{};
template <class T>
inline constexpr NoTable enum_table{};
template <class T>
inline constexpr NoTable union_table{};

template <class T>
concept Record = !std::is_same_v<std::remove_cv_t<decltype(record_table<T>)>, NoTable>;
template <class T>
concept Enumeration = !std::is_same_v<std::remove_cv_t<decltype(enum_table<T>)>, NoTable>;
template <class T>
concept TaggedUnion = !std::is_same_v<std::remove_cv_t<decltype(union_table<T>)>, NoTable>;

}  // namespace zembra::codec
