#include "app/foundation/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include <openssl/evp.h>

#include "app/foundation/utf8.hpp"

namespace varnel::json {

namespace {

// Builds an ordered_json while refusing duplicate keys and excessive nesting.
class StrictBuilder {
 public:
  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  explicit StrictBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool v) { return put(Value(v)); }
  bool number_integer(number_integer_t v) { return put(Value(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(Value(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(Value(v)); }
  bool string(string_t& v) { return put(Value(std::move(v))); }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(string_t& k) {
    Frame& frame = stack_.back();
    if (!frame.keys.insert(k).second) return fail("duplicate key \"" + k + "\"");
    frame.pending_key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (error_.empty()) error_ = "at byte " + std::to_string(position) + ": " + ex.what();
    return false;
  }

  const std::string& error() const { return error_; }
  Value take() { return std::move(root_); }

 private:
  struct Frame {
    Value value;
    std::unordered_set<std::string> keys;
    std::string pending_key;
  };

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& frame = stack_.back();
    if (frame.value.is_object()) {
      frame.value.emplace(std::move(frame.pending_key), std::move(v));
    } else {
      frame.value.push_back(std::move(v));
    }
    return true;
  }
  bool open(Value v) {
    if (stack_.size() >= max_depth_) return fail("nesting deeper than " + std::to_string(max_depth_));
    stack_.push_back(Frame{std::move(v), {}, {}});
    return true;
  }
  bool close() {
    Value done = std::move(stack_.back().value);
    stack_.pop_back();
    return put(std::move(done));
  }

  std::size_t max_depth_;
  std::vector<Frame> stack_;
  Value root_;
  std::string error_;
};

class Writer {
 public:
  explicit Writer(Sink& sink) : sink_(sink) {}

  Expected<void, WriteError> run(const Value& v) {
    if (!value(v)) return unexpected(error_);
    if (!flush()) return unexpected(error_);
    return {};
  }

 private:
  // Small writes are gathered so that a sink sees a few large runs; a budget check still
  // refuses at the first byte past the limit because the buffer is flushed before it grows
  // beyond what the sink could take anyway.
  bool emit(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) {
      if (!flush()) return false;
      if (bytes.size() > kBufferSize) return send(bytes);
    }
    buffer_.append(bytes);
    return true;
  }
  bool flush() {
    if (buffer_.empty()) return true;
    bool ok = send(buffer_);
    buffer_.clear();
    return ok;
  }
  bool send(std::string_view bytes) {
    if (!sink_.write(bytes)) {
      error_ = WriteError::kSinkRefused;
      return false;
    }
    return true;
  }

  bool string(const std::string& s) {
    if (!is_valid_utf8(s)) {
      error_ = WriteError::kInvalidUtf8;
      return false;
    }
    std::string out;
    append_quoted(out, s);
    return emit(out);
  }

  bool value(const Value& v) {
    switch (v.type()) {
      case Type::null:
        return emit("null");
      case Type::boolean:
        return emit(v.get<bool>() ? "true" : "false");
      case Type::number_integer: {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::int64_t>());
        return emit(std::string_view(buf, r.ptr - buf));
      }
      case Type::number_unsigned: {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::uint64_t>());
        return emit(std::string_view(buf, r.ptr - buf));
      }
      case Type::number_float:
        return emit(format_double(v.get<double>()));
      case Type::string:
        return string(v.get_ref<const std::string&>());
      case Type::array: {
        if (!emit("[")) return false;
        bool first = true;
        for (const auto& element : v) {
          if (!first && !emit(",")) return false;
          first = false;
          if (!value(element)) return false;
        }
        return emit("]");
      }
      case Type::object: {
        if (!emit("{")) return false;
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (!first && !emit(",")) return false;
          first = false;
          if (!string(it.key()) || !emit(":") || !value(it.value())) return false;
        }
        return emit("}");
      }
      case Type::binary:
      case Type::discarded:
        return emit("null");
    }
    return emit("null");
  }

  static constexpr std::size_t kBufferSize = 4096;
  Sink& sink_;
  std::string buffer_;
  WriteError error_ = WriteError::kSinkRefused;
};

}  // namespace

Expected<Value, std::string> parse_strict(std::string_view text, const DecodeLimits& limits) {
  if (text.size() > limits.max_bytes) {
    return unexpected("text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                      std::to_string(limits.max_bytes));
  }
  StrictBuilder builder(limits.max_depth);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                   nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& ex) {
    return unexpected(std::string(ex.what()));
  }
  if (!ok) {
    return unexpected(builder.error().empty() ? std::string("malformed JSON") : builder.error());
  }
  return builder.take();
}

bool structurally_equal(const Value& a, const Value& b) {
  const bool a_int = a.is_number_integer();
  const bool b_int = b.is_number_integer();
  if (a_int || b_int) {
    if (!(a_int && b_int)) return false;
    if (a.is_number_unsigned() == b.is_number_unsigned()) return a == b;
    // One signed, one unsigned: equal only for the same non-negative value.
    const Value& s = a.is_number_unsigned() ? b : a;
    const Value& u = a.is_number_unsigned() ? a : b;
    const auto sv = s.get<std::int64_t>();
    return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!structurally_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !structurally_equal(ia.value(), ib.value())) return false;
    }
    return true;
  }
  if (a.is_number_float()) {
    // Bitwise-faithful comparison of the stored doubles (0.0 and -0.0 differ in their text).
    const double x = a.get<double>();
    const double y = b.get<double>();
    return x == y && std::signbit(x) == std::signbit(y);
  }
  return a == b;
}

// ---------------------------------------------------------------------------------------------

ObjectReader::ObjectReader(const Value& value, std::string what)
    : value_(&value), what_(std::move(what)) {
  if (!value.is_object()) error_ = what_ + " is not a JSON object";
}

bool ObjectReader::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

const Value* ObjectReader::find(std::string_view key) {
  if (!value_->is_object()) return nullptr;
  if (std::find(read_keys_.begin(), read_keys_.end(), key) == read_keys_.end()) {
    read_keys_.emplace_back(key);
  }
  auto it = value_->find(std::string(key));
  return it == value_->end() ? nullptr : &*it;
}

bool ObjectReader::has(std::string_view key) { return find(key) != nullptr; }

bool ObjectReader::is_null(std::string_view key) const {
  if (!value_->is_object()) return false;
  auto it = value_->find(std::string(key));
  return it != value_->end() && it->is_null();
}

const Value* ObjectReader::require_member(std::string_view key) {
  if (!ok()) return nullptr;
  const Value* member = find(key);
  if (member == nullptr) {
    fail(what_ + "." + std::string(key) + " is missing");
    return nullptr;
  }
  if (member->is_null()) {
    fail(what_ + "." + std::string(key) + " is null");
    return nullptr;
  }
  return member;
}

bool ObjectReader::required(std::string_view key, std::string& out) {
  const Value* m = require_member(key);
  if (m == nullptr) return false;
  if (!m->is_string()) return fail(what_ + "." + std::string(key) + " is not a string");
  out = m->get<std::string>();
  return true;
}

bool ObjectReader::required(std::string_view key, bool& out) {
  const Value* m = require_member(key);
  if (m == nullptr) return false;
  if (!m->is_boolean()) return fail(what_ + "." + std::string(key) + " is not a boolean");
  out = m->get<bool>();
  return true;
}

bool ObjectReader::required(std::string_view key, std::int64_t& out) {
  const Value* m = require_member(key);
  if (m == nullptr) return false;
  if (m->is_number_unsigned()) {
    auto u = m->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) {
      return fail(what_ + "." + std::string(key) + " is out of range");
    }
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (!m->is_number_integer()) return fail(what_ + "." + std::string(key) + " is not an integer");
  out = m->get<std::int64_t>();
  return true;
}

bool ObjectReader::required(std::string_view key, std::uint64_t& out) {
  const Value* m = require_member(key);
  if (m == nullptr) return false;
  if (m->is_number_unsigned()) {
    out = m->get<std::uint64_t>();
    return true;
  }
  if (m->is_number_integer()) {
    // Values built in code are stored signed even when they are not negative.
    const auto v = m->get<std::int64_t>();
    if (v < 0) return fail(what_ + "." + std::string(key) + " is negative");
    out = static_cast<std::uint64_t>(v);
    return true;
  }
  return fail(what_ + "." + std::string(key) + " is not an integer");
}

bool ObjectReader::required(std::string_view key, double& out) {
  const Value* m = require_member(key);
  if (m == nullptr) return false;
  if (!m->is_number()) return fail(what_ + "." + std::string(key) + " is not a number");
  out = m->get<double>();
  return true;
}

bool ObjectReader::required(std::string_view key, Value& out) {
  const Value* m = require_member(key);
  if (m == nullptr) return false;
  out = *m;
  return true;
}

bool ObjectReader::no_other_keys() {
  if (!ok()) return false;
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    if (std::find(read_keys_.begin(), read_keys_.end(), it.key()) == read_keys_.end()) {
      return fail(what_ + " has an unknown field \"" + it.key() + "\"");
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

bool CountingSink::write(std::string_view bytes) {
  const std::uint64_t room = count_ >= limit_ ? 0 : limit_ - count_;
  if (room < bytes.size()) return false;
  count_ += bytes.size();
  return true;
}

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run_start, i - run_start));
    run_start = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.substr(run_start));
  out.push_back('"');
}

std::string format_double(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

  // Shortest round-trip digits and exponent, then laid out like the ryu "pretty" form:
  // plain notation while the decimal point falls within 16 digits (or 5 leading zeros),
  // scientific otherwise, never a "+" or leading zeros in the exponent.
  char sci[64];
  auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  std::string_view s(sci, r.ptr - sci);
  const auto e_pos = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  std::from_chars(s.data() + e_pos + 1 + (s[e_pos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;          // the value lies in [10^(kk-1), 10^kk)
  const int k = kk - length;         // value == digits * 10^k
  std::string out = value < 0 ? "-" : "";
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

Expected<void, WriteError> write_compact(const Value& value, Sink& sink) {
  Writer writer(sink);
  return writer.run(value);
}

Expected<std::string, WriteError> to_compact(const Value& value) {
  StringSink sink;
  auto written = write_compact(value, sink);
  if (!written) return unexpected(written.error());
  return std::move(sink.text);
}

std::optional<std::uint64_t> bounded_size(const Value& value, std::uint64_t limit) {
  CountingSink sink(limit);
  if (!write_compact(value, sink)) return std::nullopt;
  return sink.count();
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}

Expected<std::string, WriteError> canonical_sha256_hex(const Value& value) {
  auto text = to_compact(value);
  if (!text) return unexpected(text.error());
  return sha256_hex(*text);
}

}  // namespace varnel::json
