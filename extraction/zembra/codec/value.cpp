#include "zembra/codec/value.hpp"

#include "zembra/codec/error.hpp"

namespace zembra::codec {

std::string describe(const Head& head, std::string_view null_words) {
  switch (head.kind) {
    case ValueKind::Null: return std::string(null_words);
    case ValueKind::Bool: return head.boolean ? "boolean `true`" : "boolean `false`";
    case ValueKind::UInt: return describe_unsigned(head.uint);
    case ValueKind::Int: return describe_signed(head.sint);
    case ValueKind::Float: return describe_float(head.number);
    case ValueKind::Str: return describe_string(head.text);
    case ValueKind::Bin: return "byte array";
    case ValueKind::Array: return "sequence";
    case ValueKind::Map: return "map";
    case ValueKind::Ext: return "extension";
  }
  return "value";
}

}  // namespace zembra::codec
