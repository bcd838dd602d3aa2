#pragma once

// The kinds of personal data a redaction targets and the kinds of named entities. Each is one of
// a fixed list of names, or a custom name; a fixed one is written as its name, a custom one as
// an object with the single key "custom" (a one-entry map in MessagePack).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "zembra/codec/error.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/codec/value.hpp"
#include "zembra/result.hpp"

namespace zembra::types {

struct PiiCategory {
  enum class Kind : std::uint8_t {
    Email, Phone, Ssn, CreditCard, PostalCode, IpAddress, Iban, SwiftBic, DateOfBirth, Person, Organization,
    Location, Custom,
  };
  static constexpr std::string_view kTypeName = "PiiCategory";
  static constexpr std::string_view kNames[] = {"email", "phone", "ssn", "credit_card", "postal_code", "ip_address",
                                                "iban", "swift_bic", "date_of_birth", "person", "organization",
                                                "location", "custom"};

  Kind kind = Kind::Email;
  std::string custom_name;  // only for Custom

  static PiiCategory custom(std::string name) { return {Kind::Custom, std::move(name)}; }
  // The wire name of a fixed kind ("credit_card"); empty for Custom.
  std::string_view name() const;
  bool operator==(const PiiCategory&) const = default;
};

struct EntityCategory {
  enum class Kind : std::uint8_t { Person, Organization, Location, Date, Time, Money, Percent, Email, Phone, Url, Custom };
  static constexpr std::string_view kTypeName = "EntityCategory";
  static constexpr std::string_view kNames[] = {"person", "organization", "location", "date", "time", "money",
                                                "percent", "email", "phone", "url", "custom"};

  Kind kind = Kind::Person;
  std::string custom_name;  // only for Custom

  static EntityCategory custom(std::string name) { return {Kind::Custom, std::move(name)}; }
  std::string_view name() const;
  bool operator==(const EntityCategory&) const = default;
};

// How a redaction replaces a span, and how a summary was made; the settings name them too.
enum class RedactionStrategy : std::uint8_t { Mask, Hash, TokenReplace, Drop };
enum class SummaryStrategy : std::uint8_t { Extractive, Abstractive };

}  // namespace zembra::types

namespace zembra::codec {

template <class T>
struct ValueCodec;

// Read from the fixed name (in MessagePack also a bin or the position), or from a one-entry map
// from the name to null, or from {"custom": text}. "custom" alone lacks its text.
template <class Category>
struct CategoryCodec {
  static constexpr std::size_t kCount = std::size(Category::kNames);
  static constexpr std::size_t kCustom = kCount - 1;

  template <class Writer>
  static void write(Writer& writer, const Category& category) {
    if (category.kind != Category::Kind::Custom) return writer.string(category.name());
    writer.begin_map(1);
    writer.key("custom");
    writer.string(category.custom_name);
    writer.end_map();
  }

  template <class Source, class HeadType>
  static Status read(Source& source, const HeadType& head, Category& out) {
    const std::string expecting = "enum " + std::string(Category::kTypeName);
    const bool json = from_json(source);
    std::array<std::string_view, kCount> names{};
    for (std::size_t i = 0; i < kCount; ++i) names[i] = Category::kNames[i];
    if (head.byte_element) return type_error(source, head, expecting);
    out.custom_name.clear();
    const bool bare =
        head.kind == ValueKind::Str || (!json && (head.kind == ValueKind::Bin || head.kind == ValueKind::UInt));
    if (bare) {
      const std::size_t index = ZEMBRA_TRY(variant_identifier(source, head, names, !json));
      if (index == kCustom)
        return source.error(CodecErrorKind::InvalidType, invalid_type_text("unit variant", "newtype variant"));
      out.kind = static_cast<typename Category::Kind>(index);
      return {};
    }
    if (head.kind != ValueKind::Map) {
      if (json) return source.error(CodecErrorKind::Syntax, "expected value");
      return type_error(source, head, expecting);
    }
    const auto not_single = [&] {
      return source.error(CodecErrorKind::InvalidValue, invalid_value_text("map", "map with a single key"));
    };
    if (head.counted && head.count != 1)
      return source.error(CodecErrorKind::InvalidLength, invalid_length_text(head.count, "map with a single key"));
    HeadType key;
    if (!ZEMBRA_TRY(source.next_key(key))) return not_single();
    const std::size_t index = ZEMBRA_TRY(variant_identifier(source, key, names, !json));
    const HeadType value = ZEMBRA_TRY(source.next_value());
    if (index == kCustom) {
      out.custom_name.assign(ZEMBRA_TRY(read_text(source, value)));
    } else if (value.kind != ValueKind::Null) {
      return type_error(source, value, "unit variant");
    }
    if (ZEMBRA_TRY(source.next_key(key))) return not_single();
    out.kind = static_cast<typename Category::Kind>(index);
    return {};
  }

 private:
  template <class Source>
  static bool from_json(const Source& source) {
    if constexpr (Source::kJson)
      return true;
    else if constexpr (requires { source.from_json(); })
      return source.from_json();
    else
      return false;
  }
};

template <>
inline constexpr auto enum_table<types::RedactionStrategy> =
    enumeration<types::RedactionStrategy>("RedactionStrategy", {"mask", "hash", "token_replace", "drop"});
template <>
inline constexpr auto enum_table<types::SummaryStrategy> =
    enumeration<types::SummaryStrategy>("SummaryStrategy", {"extractive", "abstractive"});

template <>
struct ValueCodec<types::PiiCategory> : CategoryCodec<types::PiiCategory> {};
template <>
struct ValueCodec<types::EntityCategory> : CategoryCodec<types::EntityCategory> {};

}  // namespace zembra::codec
