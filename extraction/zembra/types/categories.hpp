#pragma once

// The kinds of personal data a redaction targets and the kinds of named entities. Each is one of
// a fixed list of names, or a custom name; a fixed one is written as its name, a custom one as
// an object with the single key "custom" (a one-entry map in MessagePack).

#include <cstdint>
#include <string>
#include <string_view>

namespace zembra::types {

struct PiiCategory {
  enum class Kind : std::uint8_t {
    Email, Phone, Ssn, CreditCard, PostalCode, IpAddress, Iban, SwiftBic, DateOfBirth, Person, Organization,
    Location, Custom,
  };
  Kind kind = Kind::Email;
  std::string custom_name;  // only for Custom

  static PiiCategory custom(std::string name) { return {Kind::Custom, std::move(name)}; }
  // The wire name of a fixed kind ("credit_card"); empty for Custom.
  std::string_view name() const;
  bool operator==(const PiiCategory&) const = default;
};

struct EntityCategory {
  enum class Kind : std::uint8_t { Person, Organization, Location, Date, Time, Money, Percent, Email, Phone, Url, Custom };
  Kind kind = Kind::Person;
  std::string custom_name;  // only for Custom

  static EntityCategory custom(std::string name) { return {Kind::Custom, std::move(name)}; }
  std::string_view name() const;
  bool operator==(const EntityCategory&) const = default;
};

}  // namespace zembra::types

namespace zembra::codec {

template <class T>
struct ValueCodec;

// Written as the fixed name or {"custom": name}; not read back.
template <class Category>
struct CategoryCodec {
  template <class Writer>
  static void write(Writer& writer, const Category& category) {
    if (category.kind != Category::Kind::Custom) return writer.string(category.name());
    writer.begin_map(1);
    writer.key("custom");
    writer.string(category.custom_name);
    writer.end_map();
  }
};

template <>
struct ValueCodec<types::PiiCategory> : CategoryCodec<types::PiiCategory> {};
template <>
struct ValueCodec<types::EntityCategory> : CategoryCodec<types::EntityCategory> {};

}  // namespace zembra::codec
