#include "app/foundation/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>

#include <openssl/evp.h>

#include "app/foundation/utf8.hpp"

namespace varnel::json {

namespace {

// Builds an ordered_json while refusing duplicate keys, integers beyond 64 bits and excessive
// nesting. Members are appended to the object's storage directly (ordered_json's own insertion
// searches the members it holds); the duplicate check looks small objects through and indexes
// larger ones by a hash set of member positions, so an object of n members costs O(n).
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
  bool number_float(number_float_t v, const string_t& text) {
    // The parser turns an integer token that does not fit 64 bits into a double; such a number
    // is refused rather than changing its form.
    if (text.find_first_of(".eE") == string_t::npos) return fail("the integer " + text + " is out of range");
    return put(Value(v));
  }
  bool string(string_t& v) { return put(Value(std::move(v))); }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(string_t& k) {
    Frame& frame = *stack_.back();
    if (frame.has_key(k)) return fail("duplicate key \"" + k + "\"");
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
  using Members = Value::object_t;  // a vector of (key, value) pairs
  static std::string_view key_at(const Members& members, std::size_t index) {
    return static_cast<const Members::Container&>(members)[index].first;
  }

  // Below this many members a linear look is cheaper than keeping an index.
  static constexpr std::size_t kLinearMembers = 16;

  struct Frame {
    Value value;
    std::string pending_key;
    // Positions of the object's members, hashed by key; built once the object grows past
    // kLinearMembers, one entry per member. Hash and equality read the keys through `members`;
    // the position kProbe stands for the key being looked up (`probe`).
    struct KeyHash {
      const Members* members;
      const std::string_view* probe;
      std::size_t operator()(std::size_t index) const {
        return std::hash<std::string_view>()(index == kProbe ? *probe : key_at(*members, index));
      }
    };
    struct KeyEqual {
      const Members* members;
      const std::string_view* probe;
      bool operator()(std::size_t a, std::size_t b) const {
        ++testing::key_comparisons_counter();
        return at(a) == at(b);
      }
      std::string_view at(std::size_t index) const { return index == kProbe ? *probe : key_at(*members, index); }
    };
    static constexpr std::size_t kProbe = static_cast<std::size_t>(-1);
    std::string_view probe_key;
    std::unique_ptr<std::unordered_set<std::size_t, KeyHash, KeyEqual>> index;

    Members& members() { return value.get_ref<Members&>(); }

    bool has_key(std::string_view key) {
      Members& list = members();
      if (index == nullptr) {
        for (const auto& member : list) {
          ++testing::key_comparisons_counter();
          if (member.first == key) return true;
        }
        return false;
      }
      probe_key = key;
      return index->find(kProbe) != index->end();
    }

    void append(Value v) {
      Members& list = members();
      // Appended straight to the storage: the key is known to be new.
      list.Members::Container::emplace_back(std::move(pending_key), std::move(v));
      if (index == nullptr && list.size() > kLinearMembers) {
        index = std::make_unique<std::unordered_set<std::size_t, KeyHash, KeyEqual>>(
            list.size() * 2, KeyHash{&list, &probe_key}, KeyEqual{&list, &probe_key});
        for (std::size_t i = 0; i < list.size(); ++i) index->insert(i);
      } else if (index != nullptr) {
        index->insert(list.size() - 1);
      }
    }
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
    Frame& frame = *stack_.back();
    if (frame.value.is_object()) {
      frame.append(std::move(v));
    } else {
      frame.value.get_ref<Value::array_t&>().push_back(std::move(v));
    }
    return true;
  }
  bool open(Value v) {
    if (stack_.size() >= max_depth_) return fail("nesting deeper than " + std::to_string(max_depth_));
    stack_.push_back(std::make_unique<Frame>());
    stack_.back()->value = std::move(v);
    return true;
  }
  bool close() {
    Value done = std::move(stack_.back()->value);
    stack_.pop_back();
    return put(std::move(done));
  }

  std::size_t max_depth_;
  // Frames live on the heap: the index holds pointers into its frame.
  std::vector<std::unique_ptr<Frame>> stack_;
  Value root_;
  std::string error_;
};

}  // namespace

Expected<Value, std::string> parse_strict(std::string_view text, const DecodeLimits& limits) {
  if (text.size() > limits.max_bytes) {
    return unexpected("text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                      std::to_string(limits.max_bytes));
  }
  // The parser reads a NUL byte as the end of its input, which would let anything after it
  // through; a raw NUL is never part of a JSON text.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return unexpected("at byte " + std::to_string(nul + 1) + ": a NUL byte is not valid JSON");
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

bool structurally_equal(const Value& a, const Value& b, Equality mode) {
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
      if (!structurally_equal(a[i], b[i], mode)) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    if (mode == Equality::kExact) {
      auto ia = a.begin();
      auto ib = b.begin();
      for (; ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !structurally_equal(ia.value(), ib.value(), mode)) return false;
      }
      return true;
    }
    // Member order does not count: compare the members sorted by name.
    using Member = std::pair<const std::string*, const Value*>;
    auto members = [](const Value& v) {
      std::vector<Member> out;
      out.reserve(v.size());
      for (auto it = v.begin(); it != v.end(); ++it) out.emplace_back(&it.key(), &it.value());
      std::sort(out.begin(), out.end(), [](const Member& x, const Member& y) { return *x.first < *y.first; });
      return out;
    };
    const auto ma = members(a);
    const auto mb = members(b);
    for (std::size_t i = 0; i < ma.size(); ++i) {
      if (*ma[i].first != *mb[i].first || !structurally_equal(*ma[i].second, *mb[i].second, mode)) return false;
    }
    return true;
  }
  if (a.is_number_float() && mode == Equality::kExact) {
    // Bitwise-faithful comparison of the stored doubles (0.0 and -0.0 differ in their text).
    const double x = a.get<double>();
    const double y = b.get<double>();
    return x == y && std::signbit(x) == std::signbit(y);
  }
  return a == b;
}

const Value* find_member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == key) return &it.value();
  }
  return nullptr;
}

namespace testing {

std::uint64_t& key_comparisons_counter() {
  thread_local std::uint64_t count = 0;
  return count;
}

}  // namespace testing

// ---------------------------------------------------------------------------------------------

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
    // Long plain runs are skipped eight bytes at a time: a word passes when none of its bytes is
    // a control character, a quotation mark or a reverse solidus.
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      constexpr std::uint64_t kOnes = 0x0101010101010101ull;
      constexpr std::uint64_t kHighs = 0x8080808080808080ull;
      const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
      const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
      if (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) break;
      i += 8;
    }
    if (i >= text.size()) break;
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

bool CompactWriter::send(std::string_view bytes) {
  if (!sink_.write(bytes)) {
    failed_ = true;
    error_ = WriteError::kSinkRefused;
    return false;
  }
  return true;
}

bool CompactWriter::flush() {
  if (buffer_.empty()) return true;
  const bool ok = send(buffer_);
  buffer_.clear();
  return ok;
}

// Small writes are gathered so that a sink sees a few large runs; a budget check still refuses
// at the first byte past the limit because the buffer is flushed before it grows beyond what the
// sink could take anyway.
bool CompactWriter::raw(std::string_view bytes) {
  if (failed_) return false;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (!flush()) return false;
    if (bytes.size() > kBufferSize) return send(bytes);
  }
  buffer_.append(bytes);
  return true;
}

bool CompactWriter::string(std::string_view text) {
  if (failed_) return false;
  if (!is_valid_utf8(text)) {
    failed_ = true;
    error_ = WriteError::kInvalidUtf8;
    return false;
  }
  std::string out;
  append_quoted(out, text);
  return raw(out);
}

bool CompactWriter::integer(std::int64_t value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

bool CompactWriter::integer(std::uint64_t value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

bool CompactWriter::number(double value) { return raw(format_double(value)); }

bool CompactWriter::value(const Value& v) {
  switch (v.type()) {
    case Type::null:
      return raw("null");
    case Type::boolean:
      return raw(v.get<bool>() ? "true" : "false");
    case Type::number_integer:
      return integer(v.get<std::int64_t>());
    case Type::number_unsigned:
      return integer(v.get<std::uint64_t>());
    case Type::number_float:
      return number(v.get<double>());
    case Type::string:
      return string(v.get_ref<const std::string&>());
    case Type::array: {
      if (!raw("[")) return false;
      bool first = true;
      for (const auto& element : v) {
        if (!first && !raw(",")) return false;
        first = false;
        if (!value(element)) return false;
      }
      return raw("]");
    }
    case Type::object: {
      if (!raw("{")) return false;
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first && !raw(",")) return false;
        first = false;
        if (!string(it.key()) || !raw(":") || !value(it.value())) return false;
      }
      return raw("}");
    }
    case Type::binary:
    case Type::discarded:
      return raw("null");
  }
  return raw("null");
}

Expected<void, WriteError> CompactWriter::finish() {
  if (!failed_) flush();
  if (failed_) return unexpected(error_);
  return {};
}

Expected<void, WriteError> write_compact(const Value& value, Sink& sink) {
  CompactWriter writer(sink);
  writer.value(value);
  return writer.finish();
}

Expected<std::string, WriteError> to_compact(const Value& value) {
  StringSink sink;
  VARNEL_TRY(write_compact(value, sink));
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
  auto text = VARNEL_TRY(to_compact(value));
  return sha256_hex(text);
}

}  // namespace varnel::json
