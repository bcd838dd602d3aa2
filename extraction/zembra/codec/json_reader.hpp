#pragma once

// The JSON pull reader behind the codec: strict RFC 8259 text, UTF-8 checked inside strings,
// nesting limited to 127 levels (the 128th array or object fails with "recursion limit
// exceeded"). Every error message ends with " at line L column C"; the column counts bytes of the
// line up to the offending character (for the end of input and for errors about a whole value,
// the bytes consumed so far).
//
// See value.hpp for the interface the codec reads through.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/codec/error.hpp"
#include "zembra/codec/value.hpp"
#include "zembra/result.hpp"

namespace zembra::codec {

class JsonSource {
 public:
  static constexpr std::size_t kDepthLimit = 128;
  static constexpr std::string_view null_words() { return "null"; }
  static constexpr bool kJson = true;
  static constexpr bool kBuffered = false;
  static constexpr bool kBinAsRecordArray = false;

  explicit JsonSource(std::string_view input) : input_(input) {}
  JsonSource(const JsonSource&) = delete;
  JsonSource& operator=(const JsonSource&) = delete;

  Result<Head> next_value();
  Result<bool> next_element();
  Result<bool> next_key(Head& key);
  // After the top-level value: only white space may follow.
  Status finish();

  // An error about what the reader has just read.
  ZembraError error(CodecErrorKind kind, std::string message) const;
  // The extra elements of a record's array form.
  ZembraError too_many_elements(const Head& array, std::size_t positions, std::string_view length_text) const;
  // " at line L column C" at the current position.
  std::string position_suffix() const { return suffix_for(pos_, false); }
  std::size_t depth() const { return stack_.size(); }
  std::size_t offset() const { return pos_; }

 private:
  struct Frame {
    bool map;
    bool first;
  };

  // An error at the character at `offset` (peek) or after the bytes consumed up to `offset`.
  ZembraError error_at(CodecErrorKind kind, std::string message, std::size_t offset, bool at_char) const;
  std::string suffix_for(std::size_t offset, bool at_char) const;
  void skip_white_space();
  Status enter(bool map, std::size_t at);
  Result<Head> parse_string();
  Result<Head> parse_number();
  Status expect_word(std::string_view word);
  Status append_escape();

  std::string_view input_;
  std::size_t pos_ = 0;
  std::vector<Frame> stack_;
  std::string scratch_;  // unescaped text of the last string that had escapes
};

}  // namespace zembra::codec
