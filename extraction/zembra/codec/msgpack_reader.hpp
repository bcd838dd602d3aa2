#pragma once

// The MessagePack pull reader behind the codec. Nesting is limited to 1023 levels (the 1024th
// array or map fails with "depth limit exceeded"). Every length prefix is checked against the
// bytes that remain before anything is read or reserved: a str or bin needs its length in bytes,
// an array one byte per element and a map two per entry, so a lying prefix fails at once with
// the end-of-input error and never makes a caller allocate.
//
// See value.hpp for the interface the codec reads through.

#include <cassert>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/codec/error.hpp"
#include "zembra/codec/value.hpp"
#include "zembra/result.hpp"

namespace zembra::codec {

class MsgpackSource {
 public:
  static constexpr std::size_t kDepthLimit = 1024;
  static constexpr std::string_view null_words() { return "unit value"; }
  static constexpr bool kJson = false;
  static constexpr bool kBuffered = false;
  // A bin where a record is expected is read as an array of its bytes.
  static constexpr bool kBinAsRecordArray = true;

  explicit MsgpackSource(std::span<const std::uint8_t> input) : input_(input) {}
  MsgpackSource(const MsgpackSource&) = delete;
  MsgpackSource& operator=(const MsgpackSource&) = delete;

  Result<Head> next_value() {
    // The one-byte forms inline; the rest in next_value_slow.
    if (pos_ < input_.size()) {
      const std::uint8_t marker = input_[pos_];
      Head head;
      if (marker <= 0x7F) {
        ++pos_;
        head.kind = ValueKind::UInt;
        head.uint = marker;
        head.form = IntForm::FixInt;
        return head;
      }
      if (marker >= 0xA0 && marker <= 0xBF) {
        const std::size_t length = marker & 0x1F;
        if (length < input_.size() - pos_) {
          ++pos_;
          head.kind = ValueKind::Str;
          head.text = std::string_view(reinterpret_cast<const char*>(input_.data() + pos_), length);
          head.count = static_cast<std::uint32_t>(length);
          head.counted = true;
          pos_ += length;
          return head;
        }
      }
      if (marker == 0xC0) {
        ++pos_;
        return head;
      }
    }
    return next_value_slow();
  }
  Result<bool> next_element() {
    assert(!stack_.empty());
    Frame& frame = stack_.back();
    if (frame.remaining == 0) {
      stack_.pop_back();
      return false;
    }
    --frame.remaining;
    return true;
  }
  Result<bool> next_key(Head& key) {
    if (!ZEMBRA_TRY(next_element())) return false;
    key = ZEMBRA_TRY(next_value());
    return true;
  }
  // After the top-level value: nothing may follow.
  Status finish();

  ZembraError error(CodecErrorKind kind, std::string message) const;
  ZembraError too_many_elements(const Head& array, std::size_t positions, std::string_view length_text) const;
  std::string position_suffix() const { return {}; }
  std::size_t depth() const { return stack_.size(); }
  std::size_t offset() const { return pos_; }

 private:
  struct Frame {
    std::uint32_t remaining;  // elements, or map entries
  };

  Result<Head> next_value_slow();
  std::size_t remaining_bytes() const { return input_.size() - pos_; }
  ZembraError end_of_input() const;
  // Reads `width` big-endian bytes.
  Result<std::uint64_t> read_be(int width);
  Status enter(std::uint32_t count);

  std::span<const std::uint8_t> input_;
  std::size_t pos_ = 0;
  std::vector<Frame> stack_;
};

}  // namespace zembra::codec
