#pragma once

// The errors of the codec readers and writers. A failed read yields the Serialization kind of
// ZembraError whose message is one fixed sentence per kind of fault, for example
//
//   missing field `y1` at line 1 column 22
//   invalid type: string "a", expected struct BoundingBox
//   invalid length 3, expected struct BoundingBox with 4 elements
//
// and whose cause is a CodecError carrying the kind and the position, so callers and tests can
// branch on the kind instead of the text. JSON messages end with the line and column of the
// reader; MessagePack messages carry the byte offset only in the cause.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zembra/error.hpp"
#include "zembra/result.hpp"

namespace zembra::codec {

enum class CodecErrorKind : std::uint8_t {
  MissingField,
  DuplicateField,
  InvalidType,
  InvalidValue,
  InvalidLength,
  UnknownVariant,
  Syntax,             // malformed JSON or MessagePack
  EndOfInput,         // the input ends inside a value
  TrailingCharacters, // something follows the value
  DepthLimit,         // too deeply nested
  Write,              // a value that cannot be written (a path that is not UTF-8, an oversized text)
};

class CodecError final : public ErrorCause {
 public:
  CodecError(CodecErrorKind kind, std::string message, std::uint64_t offset)
      : kind_(kind), message_(std::move(message)), offset_(offset) {}

  CodecErrorKind kind() const { return kind_; }
  // The byte offset in the input where the reader stood.
  std::uint64_t offset() const { return offset_; }
  std::string to_string() const override { return message_; }

 private:
  CodecErrorKind kind_;
  std::string message_;
  std::uint64_t offset_;
};

// The kind of a codec error; nullopt when the error did not come from the codec.
std::optional<CodecErrorKind> codec_error_kind(const ZembraError& error);

ZembraError make_codec_error(CodecErrorKind kind, std::string message, std::uint64_t offset);

// Message texts shared by every reader.
std::string missing_field_text(std::string_view name);
std::string duplicate_field_text(std::string_view name);
// `met` describes the value found, in the reader's words ("string \"a\"", "integer `5`", "map").
std::string invalid_type_text(std::string_view met, std::string_view expected);
std::string invalid_value_text(std::string_view met, std::string_view expected);
std::string invalid_length_text(std::uint64_t length, std::string_view expected);
// Lists every name between backquotes, separated by ", ".
std::string unknown_variant_text(std::string_view name, const std::string_view* names, std::size_t count);

// "integer `5`" and the like, for the texts above.
std::string describe_unsigned(std::uint64_t value);
std::string describe_signed(std::int64_t value);
std::string describe_float(double value);
std::string describe_string(std::string_view text);

// The first error of a writer. Once set it stays, and the writer does nothing more.
class WriterError {
 public:
  void fail(ZembraError error) {
    if (!error_) error_ = std::move(error);
  }
  bool ok() const { return !error_; }
  Status status() const {
    if (error_) return *error_;
    return {};
  }

 private:
  std::optional<ZembraError> error_;
};

// The text a writer fails with for a path that is not UTF-8.
inline constexpr std::string_view kPathNotUtf8 = "path contains invalid UTF-8 characters";

}  // namespace zembra::codec
