#pragma once

// The record codec: one description per record type, from which its JSON decoder, its encoder,
// its streaming writer and the interface's generated types all follow.
//
// A record describes itself once, beside its definition, with a function found by
// argument-dependent lookup:
//
//   struct MoveDeckInput { std::string deck_id; std::optional<std::int64_t> target_index; };
//   constexpr auto json_record(json::Tag<MoveDeckInput>) {
//     using R = MoveDeckInput;
//     return json::record<R>("MoveDeckInput",
//                            json::required("deckId", &R::deck_id),
//                            json::optional("targetIndex", &R::target_index))
//         .accepting_array_form();
//   }
//
// The same is done for a string enumeration (json_enum with json::enumeration), a tagged union
// over std::variant (json_union with json::tagged_union) and a one-member wrapper that is
// written as its member (json_wrapper with json::wrapper). Strings, booleans, every integer
// type, double, json::Value (any JSON), std::optional (null) and std::vector (list) need no
// description.
//
// The JSON form of a record:
//   - an object whose members are the fields, written in declaration order; a key outside the
//     list, a missing required key or a value of another type is refused (repeated keys never
//     reach the decoder: the strict parser refuses them);
//   - required: the key must be present (null is only a value for std::optional or json::Value);
//     optional (a std::optional member): absent and null both give nothing, nothing is written
//     as null; defaulted: absent and null keep the value of a default-constructed record;
//     refusing_null() makes null a value of the type for an optional or defaulted field (which a
//     list or a string refuses);
//   - a string field may be limited to a list of texts (FieldSpec::one_of); a field whose own
//     validation refuses other texts with its own error names them with validated_one_of: the
//     description lists them, the decoder takes any text;
//   - a record that accepts the array form also reads [v1, v2, ...], the values in field order;
//     trailing optional or defaulted fields may be left out, more values than fields are
//     refused;
//   - a tagged union is the object of its alternative with the tag member (its text) first; an
//     alternative declared with an empty tag holds the tag member as its own first field;
//   - an integer is read by the one rule of json::integer_value (no fraction or exponent, value
//     in range); a double accepts an integer; an enumeration is one of its texts.
//
// Decoder errors describe the problem with the path of the offending member (for the
// diagnostic log, never for the learner).
//
// Generators walk json::type_of<T>(): a static description of every field (key, presence, type)
// down to the leaves.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/foundation/expected.hpp"
#include "app/foundation/json.hpp"

namespace varnel::json {

// Names a type in the description functions' signatures.
template <class T>
struct Tag {};

// ---------------------------------------------------------------------------------------------
// Static descriptions, for generators

enum class TypeKind {
  kString,    // a JSON string (FieldInfo::choices may limit it)
  kBool,      // true or false
  kInteger,   // an integer of TypeInfo::integer_bits, signed or not
  kDouble,    // any JSON number
  kJson,      // any JSON value, null included
  kEnum,      // one of TypeInfo::choices
  kNullable,  // TypeInfo::element or null
  kArray,     // a list of TypeInfo::element
  kRecord,    // an object with TypeInfo::fields
  kUnion,     // one of TypeInfo::alternatives, told apart by the member TypeInfo::tag_key
};

enum class Presence {
  kRequired,   // the key must be present
  kOptional,   // the key may be absent or null (the member is a std::optional)
  kDefaulted,  // the key may be absent or null; the member then keeps its default
};

struct TypeInfo;

struct FieldInfo {
  std::string_view key;
  Presence presence = Presence::kRequired;
  const TypeInfo* type = nullptr;
  // For a string field (or a nullable string): the only texts it accepts. Empty: any text.
  std::span<const std::string_view> choices;
  // Optional and defaulted fields: whether null reads as absent (true unless the record refuses
  // it with FieldSpec::refusing_null; the value is then decoded as the type, which a list or a
  // string refuses).
  bool null_is_absent = true;
};

struct AlternativeInfo {
  // The tag's text, or empty when the record holds the tag member as its own field.
  std::string_view tag;
  const TypeInfo* type = nullptr;  // a record
};

struct TypeInfo {
  TypeKind kind = TypeKind::kJson;
  // Records, unions, enumerations and wrappers: the declared name; otherwise empty.
  std::string_view name;
  // kInteger
  bool integer_signed = true;
  int integer_bits = 64;
  // kArray and kNullable
  const TypeInfo* element = nullptr;
  // kRecord
  std::span<const FieldInfo> fields;
  bool accepts_array_form = false;
  // kUnion
  std::string_view tag_key;
  std::span<const AlternativeInfo> alternatives;
  // kEnum: the texts, in the order of the enumerators' values 0, 1, ...
  std::span<const std::string_view> choices;
};

// The description of T. Lives as long as the program.
template <class T>
const TypeInfo& type_of();

// ---------------------------------------------------------------------------------------------
// Declarations

template <class R, class M>
struct FieldSpec {
  std::string_view key;
  M R::*member;
  Presence presence;
  std::span<const std::string_view> choices{};
  bool null_is_absent = true;
  bool choices_validated_later = false;

  // Limits a string field to the given texts (kept by reference: pass a static array).
  constexpr FieldSpec one_of(std::span<const std::string_view> allowed) const {
    FieldSpec out = *this;
    out.choices = allowed;
    return out;
  }
  // An optional or defaulted field that may be absent but not null.
  constexpr FieldSpec refusing_null() const {
    FieldSpec out = *this;
    out.null_is_absent = false;
    return out;
  }
  // The texts the record's own validation accepts (kept by reference): described like one_of,
  // but the decoder takes any text and leaves the refusal, with its error, to the validation.
  constexpr FieldSpec validated_one_of(std::span<const std::string_view> allowed) const {
    FieldSpec out = one_of(allowed);
    out.choices_validated_later = true;
    return out;
  }
};

template <class R, class M>
constexpr FieldSpec<R, M> required(std::string_view key, M R::*member) {
  return {key, member, Presence::kRequired};
}
template <class R, class M>
constexpr FieldSpec<R, std::optional<M>> optional(std::string_view key, std::optional<M> R::*member) {
  return {key, member, Presence::kOptional};
}
template <class R, class M>
constexpr FieldSpec<R, M> defaulted(std::string_view key, M R::*member) {
  return {key, member, Presence::kDefaulted};
}

template <class R, class... F>
struct RecordSpec {
  std::string_view name;
  std::tuple<F...> fields;
  bool array_form = false;

  constexpr RecordSpec accepting_array_form() const {
    RecordSpec out = *this;
    out.array_form = true;
    return out;
  }
};

template <class R, class... F>
constexpr RecordSpec<R, F...> record(std::string_view name, F... fields) {
  return {name, std::tuple<F...>(fields...), false};
}

template <class E, std::size_t N>
struct EnumSpec {
  std::string_view name;
  std::array<std::string_view, N> texts;  // texts[i] is the text of the enumerator of value i
};

template <class E, std::size_t N>
constexpr EnumSpec<E, N> enumeration(std::string_view name, const std::string_view (&texts)[N]) {
  static_assert(std::is_enum_v<E>);
  EnumSpec<E, N> out{name, {}};
  for (std::size_t i = 0; i < N; ++i) out.texts[i] = texts[i];
  return out;
}

template <class V, std::size_t N>
struct UnionSpec {
  std::string_view name;
  std::string_view tag_key;
  std::array<std::string_view, N> tags;  // tags[i] is the tag of alternative i ("" = its own field)
};

template <class V, std::size_t N>
constexpr UnionSpec<V, N> tagged_union(std::string_view name, std::string_view tag_key,
                                       const std::string_view (&tags)[N]) {
  static_assert(std::variant_size_v<V> == N, "one tag per alternative, in the variant's order");
  UnionSpec<V, N> out{name, tag_key, {}};
  for (std::size_t i = 0; i < N; ++i) out.tags[i] = tags[i];
  return out;
}

template <class W, class M>
struct WrapperSpec {
  std::string_view name;
  M W::*member;
};

template <class W, class M>
constexpr WrapperSpec<W, M> wrapper(std::string_view name, M W::*member) {
  return {name, member};
}

// A member written from an object that lives elsewhere, or read into its own copy: a record
// that is written from existing parts refers to them instead of copying them (a large nested
// value, say). It has the JSON form of T.
template <class T>
class Borrowed {
 public:
  Borrowed() = default;
  explicit Borrowed(const T& value) : borrowed_(&value) {}

  const T& get() const { return borrowed_ != nullptr ? *borrowed_ : owned_; }
  // The decoder's copy.
  T& owned() {
    borrowed_ = nullptr;
    return owned_;
  }
  T take() && { return borrowed_ != nullptr ? *borrowed_ : std::move(owned_); }

 private:
  const T* borrowed_ = nullptr;
  T owned_{};
};

// ---------------------------------------------------------------------------------------------
// Use

// Decodes a value as T. The error names the path and the problem.
template <class T>
Expected<T, std::string> decode(const Value& value);
template <class T>
bool decode(const Value& value, T& out, std::string& error);

// The JSON value of T.
template <class T>
Value encode(const T& value);

// Writes T's compact JSON straight into a sink: the bytes of to_compact(encode(value)), without
// building the tree.
template <class T>
Expected<void, WriteError> write(const T& value, Sink& sink);

// Calls fn(key, member) for each field of a described record, in declaration order: code that
// maps a record onto something else (one stored row per field, say) names each key only here.
template <class R, class Fn>
void visit_fields(R& record, Fn&& fn);

// The text of a described enumerator.
template <class E>
std::string_view text_of(E value);

// "invalid type: <kind of value>, expected <expected>".
std::string invalid_type(const Value& value, std::string_view expected);

// ---------------------------------------------------------------------------------------------
// Implementation

namespace detail {

template <class T>
concept DescribedRecord = requires { json_record(Tag<T>{}); };
template <class T>
concept DescribedEnum = requires { json_enum(Tag<T>{}); };
template <class T>
concept DescribedUnion = requires { json_union(Tag<T>{}); };
template <class T>
concept DescribedWrapper = requires { json_wrapper(Tag<T>{}); };

template <class T>
inline constexpr auto kRecord = json_record(Tag<T>{});
template <class T>
inline constexpr auto kEnum = json_enum(Tag<T>{});
template <class T>
inline constexpr auto kUnion = json_union(Tag<T>{});
template <class T>
inline constexpr auto kWrapper = json_wrapper(Tag<T>{});

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsBorrowed : std::false_type {};
template <class T>
struct IsBorrowed<Borrowed<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class T>
inline constexpr bool kIsInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
inline constexpr bool kAlwaysFalse = false;

// Error texts (json_record.cpp).
std::string prefixed(std::string_view key, const std::string& inner);
std::string prefixed_index(std::size_t index, const std::string& inner);
std::string missing_field(std::string_view key);
std::string unknown_field(std::string_view key);
std::string not_a_choice(std::string_view text);
std::string integer_problem(const Value& value, IntegerProblem problem, bool is_signed, int bits);
bool in_choices(std::span<const std::string_view> choices, std::string_view text);

template <class T>
bool decode_value(const Value& value, T& out, std::string& error);
template <class T>
Value encode_value(const T& value);
template <class T>
bool write_value(const T& value, CompactWriter& out);

// ---- fields

template <class R, class M>
std::span<const std::string_view> decoded_choices(const FieldSpec<R, M>& field) {
  return field.choices_validated_later ? std::span<const std::string_view>() : field.choices;
}

template <class M>
bool check_choices(std::span<const std::string_view> choices, const M& value, std::string& error) {
  if (choices.empty()) return true;
  if constexpr (std::is_same_v<M, std::string>) {
    if (!in_choices(choices, value)) return error = not_a_choice(value), false;
  } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
    if (value && !in_choices(choices, *value)) return error = not_a_choice(*value), false;
  }
  return true;
}

template <class R, class M>
bool decode_field(const Value& object, R& out, const FieldSpec<R, M>& field, std::string& error) {
  const Value* member = find_member(object, field.key);
  if (member == nullptr ||
      (member->is_null() && field.presence != Presence::kRequired && field.null_is_absent)) {
    if (field.presence == Presence::kRequired) return error = missing_field(field.key), false;
    if constexpr (IsOptional<M>::value) {
      if (field.presence == Presence::kOptional) (out.*field.member).reset();
    }
    return true;
  }
  if constexpr (IsOptional<M>::value) {
    if (member->is_null() && !field.null_is_absent) {
      error = prefixed(field.key, invalid_type(*member, "a value"));
      return false;
    }
  }
  std::string inner;
  if (!decode_value(*member, out.*field.member, inner) ||
      !check_choices(decoded_choices(field), out.*field.member, inner)) {
    error = prefixed(field.key, inner);
    return false;
  }
  return true;
}

template <class R, class M>
bool decode_positional(const Value& array, std::size_t index, R& out, const FieldSpec<R, M>& field,
                       std::string& error) {
  if (index >= array.size() ||
      (array[index].is_null() && field.presence != Presence::kRequired && field.null_is_absent)) {
    if (field.presence == Presence::kRequired) return error = missing_field(field.key), false;
    if constexpr (IsOptional<M>::value) {
      if (field.presence == Presence::kOptional) (out.*field.member).reset();
    }
    return true;
  }
  std::string inner;
  if (!decode_value(array[index], out.*field.member, inner) ||
      !check_choices(decoded_choices(field), out.*field.member, inner)) {
    error = prefixed(field.key, inner);
    return false;
  }
  return true;
}

template <class R>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(kRecord<R>.fields)>>;
}

template <class R>
const std::array<std::string_view, field_count<R>()>& field_keys() {
  static const auto keys = std::apply(
      [](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.key...}; },
      kRecord<R>.fields);
  return keys;
}

// Decodes the record R from an object (or, when R accepts it, an array). `tag_key`, when not
// empty, names a member that belongs to the enclosing union.
template <class R>
bool decode_record(const Value& value, R& out, std::string& error, std::string_view tag_key = {}) {
  constexpr const auto& spec = kRecord<R>;
  bool ok = true;
  if (value.is_array() && spec.array_form) {
    if (value.size() > field_count<R>()) {
      error = "a list of " + std::to_string(value.size()) + " values for a record of " +
              std::to_string(field_count<R>()) + " fields";
      return false;
    }
    std::size_t index = 0;
    std::apply([&](const auto&... field) { ((ok = ok && decode_positional(value, index++, out, field, error)), ...); },
               spec.fields);
    return ok;
  }
  if (!value.is_object()) {
    error = invalid_type(value, spec.array_form ? "an object or a list" : "an object");
    return false;
  }
  std::apply([&](const auto&... field) { ((ok = ok && decode_field(value, out, field, error)), ...); }, spec.fields);
  if (!ok) return false;
  const auto& keys = field_keys<R>();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    if (!tag_key.empty() && key == tag_key) continue;
    bool known = false;
    for (std::string_view k : keys) {
      if (k == key) {
        known = true;
        break;
      }
    }
    if (!known) return error = unknown_field(key), false;
  }
  return true;
}

template <class R>
void encode_record(const R& value, Value& out) {
  std::apply([&](const auto&... field) { ((out[std::string(field.key)] = encode_value(value.*field.member)), ...); },
             kRecord<R>.fields);
}

template <class R>
bool write_fields(const R& value, CompactWriter& out, bool first) {
  bool ok = true;
  std::apply(
      [&](const auto&... field) {
        ((ok = ok && (first || out.raw(",")) && out.string(field.key) && out.raw(":") &&
               write_value(value.*field.member, out),
          first = false),
         ...);
      },
      kRecord<R>.fields);
  return ok;
}

// ---- unions

template <class V, std::size_t I = 0>
bool decode_alternative(const Value& value, std::string_view tag, V& out, std::string& error, bool& matched) {
  if constexpr (I < std::variant_size_v<V>) {
    using Alternative = std::variant_alternative_t<I, V>;
    static_assert(DescribedRecord<Alternative>, "the alternatives of a tagged union are records");
    const std::string_view own = kUnion<V>.tags[I];
    if (!own.empty() && own == tag) {
      matched = true;
      Alternative alternative{};
      if (!decode_record(value, alternative, error, kUnion<V>.tag_key)) return false;
      out.template emplace<I>(std::move(alternative));
      return true;
    }
    return decode_alternative<V, I + 1>(value, tag, out, error, matched);
  } else {
    return false;
  }
}

// Alternatives that hold the tag as their own field: the first that decodes is taken.
template <class V, std::size_t I = 0>
bool decode_self_tagged(const Value& value, V& out, std::string& error) {
  if constexpr (I < std::variant_size_v<V>) {
    using Alternative = std::variant_alternative_t<I, V>;
    if (kUnion<V>.tags[I].empty()) {
      Alternative alternative{};
      if (decode_record(value, alternative, error)) {
        out.template emplace<I>(std::move(alternative));
        return true;
      }
    }
    return decode_self_tagged<V, I + 1>(value, out, error);
  } else {
    return false;
  }
}

template <class V>
bool decode_union(const Value& value, V& out, std::string& error) {
  constexpr const auto& spec = kUnion<V>;
  if (!value.is_object()) return error = invalid_type(value, "an object"), false;
  const Value* tag = find_member(value, spec.tag_key);
  if (tag == nullptr) return error = missing_field(spec.tag_key), false;
  if (!tag->is_string()) return error = prefixed(spec.tag_key, invalid_type(*tag, "a string")), false;
  const std::string& text = tag->get_ref<const std::string&>();
  bool matched = false;
  if (decode_alternative(value, text, out, error, matched)) return true;
  if (matched) return false;
  std::string self_error;
  if (decode_self_tagged(value, out, self_error)) return true;
  error = prefixed(spec.tag_key, not_a_choice(text));
  return false;
}

template <class V>
Value encode_union(const V& value) {
  const std::size_t index = value.index();
  return std::visit(
      [&](const auto& alternative) {
        Value out = Value::object();
        const std::string_view tag = kUnion<V>.tags[index];
        if (!tag.empty()) out[std::string(kUnion<V>.tag_key)] = std::string(tag);
        encode_record(alternative, out);
        return out;
      },
      value);
}

template <class V>
bool write_union(const V& value, CompactWriter& out) {
  const std::string_view tag = kUnion<V>.tags[value.index()];
  if (!out.raw("{")) return false;
  bool first = true;
  if (!tag.empty()) {
    if (!out.string(kUnion<V>.tag_key) || !out.raw(":") || !out.string(tag)) return false;
    first = false;
  }
  return std::visit([&](const auto& alternative) { return write_fields(alternative, out, first); }, value) &&
         out.raw("}");
}

// ---- values

template <class T>
bool decode_value(const Value& value, T& out, std::string& error) {
  if constexpr (std::is_same_v<T, Value>) {
    out = value;
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return error = invalid_type(value, "a string"), false;
    out = value.get_ref<const std::string&>();
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return error = invalid_type(value, "a boolean"), false;
    out = value.get<bool>();
    return true;
  } else if constexpr (kIsInteger<T>) {
    auto read = integer_value<T>(value);
    if (!read) return error = integer_problem(value, read.error(), std::is_signed_v<T>, sizeof(T) * 8), false;
    out = *read;
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!value.is_number()) return error = invalid_type(value, "a number"), false;
    out = value.get<double>();
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (value.is_null()) {
      out.reset();
      return true;
    }
    typename T::value_type inner{};
    if (!decode_value(value, inner, error)) return false;
    out = std::move(inner);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!value.is_array()) return error = invalid_type(value, "a list"), false;
    T list;
    list.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      typename T::value_type item{};
      std::string inner;
      if (!decode_value(value[i], item, inner)) return error = prefixed_index(i, inner), false;
      list.push_back(std::move(item));
    }
    out = std::move(list);
    return true;
  } else if constexpr (IsBorrowed<T>::value) {
    return decode_value(value, out.owned(), error);
  } else if constexpr (DescribedWrapper<T>) {
    return decode_value(value, out.*(kWrapper<T>.member), error);
  } else if constexpr (DescribedEnum<T>) {
    if (!value.is_string()) return error = invalid_type(value, "a string"), false;
    const auto& texts = kEnum<T>.texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] == value.get_ref<const std::string&>()) {
        out = static_cast<T>(i);
        return true;
      }
    }
    return error = not_a_choice(value.get_ref<const std::string&>()), false;
  } else if constexpr (DescribedUnion<T>) {
    return decode_union(value, out, error);
  } else if constexpr (DescribedRecord<T>) {
    T record{};
    if (!decode_record(value, record, error)) return false;
    out = std::move(record);
    return true;
  } else {
    static_assert(kAlwaysFalse<T>, "this type has no JSON description");
  }
}

template <class T>
Value encode_value(const T& value) {
  if constexpr (std::is_same_v<T, Value>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || kIsInteger<T> ||
                       std::is_same_v<T, double>) {
    return Value(value);
  } else if constexpr (IsOptional<T>::value) {
    return value ? encode_value(*value) : Value(nullptr);
  } else if constexpr (IsVector<T>::value) {
    Value out = Value::array();
    for (const auto& item : value) out.push_back(encode_value(item));
    return out;
  } else if constexpr (IsBorrowed<T>::value) {
    return encode_value(value.get());
  } else if constexpr (DescribedWrapper<T>) {
    return encode_value(value.*(kWrapper<T>.member));
  } else if constexpr (DescribedEnum<T>) {
    return Value(std::string(kEnum<T>.texts[static_cast<std::size_t>(value)]));
  } else if constexpr (DescribedUnion<T>) {
    return encode_union(value);
  } else if constexpr (DescribedRecord<T>) {
    Value out = Value::object();
    encode_record(value, out);
    return out;
  } else {
    static_assert(kAlwaysFalse<T>, "this type has no JSON description");
  }
}

template <class T>
bool write_value(const T& value, CompactWriter& out) {
  if constexpr (std::is_same_v<T, Value>) {
    return out.value(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return out.string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return out.raw(value ? "true" : "false");
  } else if constexpr (kIsInteger<T>) {
    if constexpr (std::is_signed_v<T>) {
      return out.integer(static_cast<std::int64_t>(value));
    } else {
      return out.integer(static_cast<std::uint64_t>(value));
    }
  } else if constexpr (std::is_same_v<T, double>) {
    return out.number(value);
  } else if constexpr (IsOptional<T>::value) {
    return value ? write_value(*value, out) : out.raw("null");
  } else if constexpr (IsVector<T>::value) {
    if (!out.raw("[")) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if ((i > 0 && !out.raw(",")) || !write_value(value[i], out)) return false;
    }
    return out.raw("]");
  } else if constexpr (IsBorrowed<T>::value) {
    return write_value(value.get(), out);
  } else if constexpr (DescribedWrapper<T>) {
    return write_value(value.*(kWrapper<T>.member), out);
  } else if constexpr (DescribedEnum<T>) {
    return out.string(kEnum<T>.texts[static_cast<std::size_t>(value)]);
  } else if constexpr (DescribedUnion<T>) {
    return write_union(value, out);
  } else if constexpr (DescribedRecord<T>) {
    return out.raw("{") && write_fields(value, out, true) && out.raw("}");
  } else {
    static_assert(kAlwaysFalse<T>, "this type has no JSON description");
  }
}

// ---- descriptions

template <class R, class M>
FieldInfo field_info(const FieldSpec<R, M>& field) {
  return FieldInfo{field.key, field.presence, &type_of<M>(), field.choices, field.null_is_absent};
}

template <class V, std::size_t... I>
const std::array<AlternativeInfo, sizeof...(I)>& alternatives(std::index_sequence<I...>) {
  static const std::array<AlternativeInfo, sizeof...(I)> list{
      AlternativeInfo{kUnion<V>.tags[I], &type_of<std::variant_alternative_t<I, V>>()}...};
  return list;
}

template <class T>
TypeInfo make_type_info() {
  TypeInfo info;
  if constexpr (std::is_same_v<T, Value>) {
    info.kind = TypeKind::kJson;
  } else if constexpr (std::is_same_v<T, std::string>) {
    info.kind = TypeKind::kString;
  } else if constexpr (std::is_same_v<T, bool>) {
    info.kind = TypeKind::kBool;
  } else if constexpr (kIsInteger<T>) {
    info.kind = TypeKind::kInteger;
    info.integer_signed = std::is_signed_v<T>;
    info.integer_bits = static_cast<int>(sizeof(T) * 8);
  } else if constexpr (std::is_same_v<T, double>) {
    info.kind = TypeKind::kDouble;
  } else if constexpr (IsOptional<T>::value) {
    info.kind = TypeKind::kNullable;
    info.element = &type_of<typename T::value_type>();
  } else if constexpr (IsVector<T>::value) {
    info.kind = TypeKind::kArray;
    info.element = &type_of<typename T::value_type>();
  } else if constexpr (DescribedWrapper<T>) {
    using Member = std::remove_cvref_t<decltype(std::declval<const T&>().*(kWrapper<T>.member))>;
    info = type_of<Member>();
    info.name = kWrapper<T>.name;
  } else if constexpr (DescribedEnum<T>) {
    info.kind = TypeKind::kEnum;
    info.name = kEnum<T>.name;
    info.choices = kEnum<T>.texts;
  } else if constexpr (DescribedUnion<T>) {
    info.kind = TypeKind::kUnion;
    info.name = kUnion<T>.name;
    info.tag_key = kUnion<T>.tag_key;
    info.alternatives = alternatives<T>(std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (DescribedRecord<T>) {
    static const auto fields =
        std::apply([](const auto&... field) { return std::array<FieldInfo, sizeof...(field)>{field_info(field)...}; },
                   kRecord<T>.fields);
    info.kind = TypeKind::kRecord;
    info.name = kRecord<T>.name;
    info.fields = fields;
    info.accepts_array_form = kRecord<T>.array_form;
  } else {
    static_assert(kAlwaysFalse<T>, "this type has no JSON description");
  }
  return info;
}

}  // namespace detail

template <class T>
const TypeInfo& type_of() {
  if constexpr (detail::IsBorrowed<T>::value) {
    return type_of<std::remove_cvref_t<decltype(std::declval<const T&>().get())>>();
  } else {
    static const TypeInfo info = detail::make_type_info<T>();
    return info;
  }
}

template <class T>
bool decode(const Value& value, T& out, std::string& error) {
  return detail::decode_value(value, out, error);
}

template <class R, class Fn>
void visit_fields(R& record, Fn&& fn) {
  static_assert(detail::DescribedRecord<std::remove_const_t<R>>, "visit_fields takes a described record");
  std::apply([&](const auto&... field) { (fn(field.key, record.*(field.member)), ...); },
             detail::kRecord<std::remove_const_t<R>>.fields);
}

template <class E>
std::string_view text_of(E value) {
  static_assert(detail::DescribedEnum<E>, "text_of takes a described enumeration");
  return detail::kEnum<E>.texts[static_cast<std::size_t>(value)];
}

template <class T>
Expected<T, std::string> decode(const Value& value) {
  T out{};
  std::string error;
  if (!detail::decode_value(value, out, error)) return unexpected(std::move(error));
  return out;
}

template <class T>
Value encode(const T& value) {
  return detail::encode_value(value);
}

template <class T>
Expected<void, WriteError> write(const T& value, Sink& sink) {
  CompactWriter out(sink);
  detail::write_value(value, out);
  return out.finish();
}

}  // namespace varnel::json
