#include "zembra/codec/error.hpp"

#include <cmath>
#include <memory>

#include "zembra/codec/number_text.hpp"

namespace zembra::codec {

std::optional<CodecErrorKind> codec_error_kind(const ZembraError& error) {
  if (const auto* cause = error.source_as<CodecError>()) return cause->kind();
  return std::nullopt;
}

ZembraError make_codec_error(CodecErrorKind kind, std::string message, std::uint64_t offset) {
  auto cause = std::make_shared<CodecError>(kind, message, offset);
  return ZembraError::serialization(std::move(message), std::move(cause));
}

std::string missing_field_text(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string duplicate_field_text(std::string_view name) {
  return "duplicate field `" + std::string(name) + "`";
}

std::string invalid_type_text(std::string_view met, std::string_view expected) {
  return "invalid type: " + std::string(met) + ", expected " + std::string(expected);
}

std::string invalid_value_text(std::string_view met, std::string_view expected) {
  return "invalid value: " + std::string(met) + ", expected " + std::string(expected);
}

std::string invalid_length_text(std::uint64_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string unknown_variant_text(std::string_view name, const std::string_view* names, std::size_t count) {
  std::string text = "unknown variant `" + std::string(name) + "`, expected ";
  if (count == 0) return text + "nothing";
  text += count == 1 ? "" : "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += "`";
    text += names[i];
    text += "`";
  }
  return text;
}

std::string describe_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string describe_signed(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string describe_float(double value) {
  std::string text = "floating point `";
  if (std::isnan(value)) text += "NaN";
  else if (std::isinf(value)) text += value < 0 ? "-inf" : "inf";
  else append_double(text, value);
  return text + "`";
}
std::string describe_string(std::string_view text) { return "string \"" + std::string(text) + "\""; }

}  // namespace zembra::codec
