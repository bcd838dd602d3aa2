#pragma once

// The per-format metadata union, whose records have not landed yet, and the annotation records.
// Until the union gets its field tables, it is carried whole: whatever JSON value stood in its
// place is kept and written back unchanged (in MessagePack: nil, booleans, numbers, texts, arrays
// and text-keyed maps; a byte string in such a place is refused).

#include <type_traits>
#include <utility>

#include "zembra/codec/json_value.hpp"
#include "zembra/types/annotation_records.hpp"

namespace zembra::types {

struct CarriedRecord {
  codec::JsonValue value;

  bool operator==(const CarriedRecord&) const = default;
};

struct FormatMetadata : CarriedRecord {};

}  // namespace zembra::types

namespace zembra::codec {

template <class T>
struct ValueCodec;

template <class T>
  requires std::is_base_of_v<types::CarriedRecord, T>
struct ValueCodec<T> {
  using Carried = decltype(std::declval<T&>().value);  // dependent: resolved where values are read
  template <class Writer>
  static void write(Writer& writer, const T& record) {
    ValueCodec<Carried>::write(writer, record.value);
  }
  template <class Source, class Head>
  static auto read(Source& source, const Head& head, T& out) {
    return ValueCodec<Carried>::read(source, head, out.value);
  }
};

}  // namespace zembra::codec
