#pragma once

// The one JSON layer of the code base.
//
// Values are nlohmann's ordered_json: objects keep insertion order, and integers and
// floating-point numbers stay distinct. On top of it this header gives
//   - a strict decoder (duplicate keys, depth and size limits, trailing data refused),
//   - a record reader that tells an absent key from null and can refuse undeclared keys,
//   - the canonical compact writer whose exact bytes fingerprints, receipts and stored
//     identities hash, writing into any byte sink,
//   - a counting sink that measures the compact size against a budget without building text,
//   - canonical JSON + SHA-256 as one helper.

#include <cstdint>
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

// Parses exactly one JSON text. Refuses duplicate object keys, invalid UTF-8, nesting deeper
// than max_depth, texts longer than max_bytes and anything after the value but white space.
// The error text describes the problem for the diagnostic log; it is never shown to a learner.
Expected<Value, std::string> parse_strict(std::string_view text, const DecodeLimits& limits = {});

// True when a and b are the same JSON value with the same number kinds: 1 and 1.0 differ,
// while an integer held as signed or unsigned compares by value. Object member order counts.
bool structurally_equal(const Value& a, const Value& b);

inline bool is_integer(const Value& v) { return v.is_number_integer(); }

// Reads the members of one JSON object as a record. Each accessor records the first problem
// and returns false; error() then describes it (for the log, not for the learner).
//
//   ObjectReader r(value, "settings");
//   std::string theme; std::optional<int64_t> limit;
//   if (!r.required("theme", theme) || !r.optional("limit", limit) || !r.no_other_keys())
//     return fail(r.error());
class ObjectReader {
 public:
  ObjectReader(const Value& value, std::string what);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Whether the key is present at all (null counts as present).
  bool has(std::string_view key);
  // Whether the key is present and null.
  bool is_null(std::string_view key) const;
  // The raw member, or nullptr when absent. Marks the key as read.
  const Value* find(std::string_view key);

  // A required member; null is refused.
  bool required(std::string_view key, std::string& out);
  bool required(std::string_view key, bool& out);
  bool required(std::string_view key, std::int64_t& out);
  bool required(std::string_view key, std::uint64_t& out);
  bool required(std::string_view key, double& out);  // integers are accepted as doubles
  bool required(std::string_view key, Value& out);

  // An optional member: absent and null both give nullopt.
  template <class T>
  bool optional(std::string_view key, std::optional<T>& out) {
    const Value* member = find(key);
    if (member == nullptr || member->is_null()) {
      out.reset();
      return ok();
    }
    T value{};
    if (!required(key, value)) return false;
    out = std::move(value);
    return true;
  }

  // Refuses any key that no accessor above asked for.
  bool no_other_keys();

  // Records a problem found by the caller.
  bool fail(std::string message);

 private:
  const Value* require_member(std::string_view key);
  const Value* value_;
  std::string what_;
  std::string error_;
  std::vector<std::string> read_keys_;
};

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

}  // namespace varnel::json
