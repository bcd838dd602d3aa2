#pragma once

// The one JSON layer of the code base.
//
// Values are nlohmann's ordered_json: objects keep insertion order, and integers and
// floating-point numbers stay distinct. On top of it this header gives
//   - a strict decoder (duplicate keys, depth and size limits, NUL bytes, integers beyond 64
//     bits and trailing data refused),
//   - the one rule for reading an integer,
//   - structural equality,
//   - the canonical compact writer whose exact bytes fingerprints, receipts and stored
//     identities hash, writing into any byte sink,
//   - a counting sink that measures the compact size against a budget without building text,
//   - canonical JSON + SHA-256 as one helper.
// Records (command arguments and replies, stored payloads) are read and written by the record
// codec of json_record.hpp on top of this.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/expected.hpp"

namespace varnel::json {

using Value = nlohmann::ordered_json;
using Type = nlohmann::json::value_t;

// ---------------------------------------------------------------------------------------------
// Decoding

struct DecodeLimits {
  std::size_t max_bytes = 64u * 1024u * 1024u;
  std::size_t max_depth = 512;
};

// Parses exactly one JSON text. Refuses duplicate object keys, invalid UTF-8, any NUL byte,
// integers (no fraction, no exponent) that do not fit 64 bits, nesting deeper than max_depth,
// texts longer than max_bytes and anything after the value but white space. Objects of any size
// are built in time linear in their members. The error text describes the problem for the
// diagnostic log; it is never shown to a learner.
Expected<Value, std::string> parse_strict(std::string_view text, const DecodeLimits& limits = {});

// How structurally_equal treats objects and zeros.
enum class Equality {
  kExact,      // member order counts, and 0.0 differs from -0.0 (as their texts do)
  kUnordered,  // objects compare member by member whatever the order; doubles compare by value
};

// True when a and b are the same JSON value with the same number kinds: 1 and 1.0 differ,
// while an integer held as signed or unsigned compares by value. Arrays compare element by
// element; texts byte for byte.
bool structurally_equal(const Value& a, const Value& b, Equality mode = Equality::kExact);

// The member of an object under key, or nullptr (also when value is not an object).
const Value* find_member(const Value& object, std::string_view key);

// ---------------------------------------------------------------------------------------------
// Integers
//
// The one rule by which the code base reads an integer from JSON: the value must be a JSON
// integer (written without fraction or exponent; parsed texts hold non-negative ones unsigned,
// values built in code signed) whose value fits T. 1.0 is not an integer.

enum class IntegerProblem {
  kNotInteger,
  kOutOfRange,
};

template <std::integral T>
  requires(!std::same_as<T, bool>)
Expected<T, IntegerProblem> integer_value(const Value& value) {
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(Limits::max())) return unexpected(IntegerProblem::kOutOfRange);
    return static_cast<T>(u);
  }
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (i < static_cast<std::int64_t>(Limits::min()) || i > static_cast<std::int64_t>(Limits::max())) {
        return unexpected(IntegerProblem::kOutOfRange);
      }
    } else {
      if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(Limits::max())) {
        return unexpected(IntegerProblem::kOutOfRange);
      }
    }
    return static_cast<T>(i);
  }
  return unexpected(IntegerProblem::kNotInteger);
}

// ---------------------------------------------------------------------------------------------
// Canonical writing
//
// Compact form: no white space; object members in stored order; strings with only the
// required escapes (quotation mark, backslash, \b \f \n \r \t and \u00xx with lowercase hex for
// the other control characters), every other character as UTF-8; integers in plain decimal;
// doubles in the shortest form that reads back to the same value, always with a fraction or
// an exponent (0.0, 0.5, 1.0, 1e-7, 1.5e21). Non-finite doubles are written as null.

// A destination for the writer. write() takes a whole run or refuses it; the writer stops at
// the first refusal.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool write(std::string_view bytes) = 0;
};

class StringSink final : public Sink {
 public:
  bool write(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  std::string text;
};

// Adds up byte counts and refuses the first run that would take the count past the limit.
class CountingSink final : public Sink {
 public:
  explicit CountingSink(std::uint64_t limit) : limit_(limit) {}
  bool write(std::string_view bytes) override;
  std::uint64_t count() const { return count_; }
  std::uint64_t limit() const { return limit_; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t limit_;
};

enum class WriteError {
  kSinkRefused,   // the sink refused a write (for example a budget was crossed)
  kInvalidUtf8,   // a string held bytes that are not UTF-8
};

// The compact writer itself, for code that writes a value piece by piece (the record codec's
// streaming writer). Each call writes one token or value; false once a write has failed, after
// which nothing more is written. finish() flushes and reports the first failure.
class CompactWriter {
 public:
  explicit CompactWriter(Sink& sink) : sink_(sink) {}
  CompactWriter(const CompactWriter&) = delete;
  CompactWriter& operator=(const CompactWriter&) = delete;

  bool value(const Value& value);
  bool raw(std::string_view bytes);  // punctuation and literals, written as given
  bool string(std::string_view text);
  bool integer(std::int64_t value);
  bool integer(std::uint64_t value);
  bool number(double value);
  Expected<void, WriteError> finish();

 private:
  bool send(std::string_view bytes);
  bool flush();

  static constexpr std::size_t kBufferSize = 4096;
  Sink& sink_;
  std::string buffer_;
  bool failed_ = false;
  WriteError error_ = WriteError::kSinkRefused;
};

Expected<void, WriteError> write_compact(const Value& value, Sink& sink);

// The compact text. A string with invalid UTF-8 makes it fail.
Expected<std::string, WriteError> to_compact(const Value& value);

// Byte length of the compact text, or nullopt when it would exceed limit (or the value cannot be
// written). The text is never built.
std::optional<std::uint64_t> bounded_size(const Value& value, std::uint64_t limit);

// Writes a double exactly as the compact writer does.
std::string format_double(double value);

// Appends a JSON string literal for text (with quotes), using the compact escapes.
void append_quoted(std::string& out, std::string_view text);

// ---------------------------------------------------------------------------------------------
// Hashing

// Lowercase hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

// Lowercase hexadecimal SHA-256 of the value's compact text.
Expected<std::string, WriteError> canonical_sha256_hex(const Value& value);

namespace testing {
// The key comparisons parse_strict's duplicate check has made on this thread: a test's measure of
// the work an object costs.
std::uint64_t& key_comparisons_counter();
}  // namespace testing

namespace testing {
// The key comparisons parse_strict's duplicate check has made on this thread: a test's measure of
// the work an object costs.
std::uint64_t& key_comparisons_counter();
}  // namespace testing

}  // namespace varnel::json
