#pragma once

// A value read into memory whole, as the reader met it (MessagePack integer forms, bin and str
// kept apart), and the reader over it. Internally tagged unions are read this way: their tag may
// stand anywhere in a map, so the whole value is buffered first (under the nesting limit of the
// reader it came from) and the chosen alternative is then read from the buffer.
//
// Reading from a buffer follows the rules for the inside of a tagged union:
//   - an integer key names a position only in the forms positive fixint, uint 8 and uint 64;
//   - a bin where a record is expected is a type error;
//   - an array form with more elements than the record has positions fails with
//     "invalid length N, expected M elements in sequence";
//   - a fieldless enumeration is a string or a one-entry map ("string or map").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/codec/error.hpp"
#include "zembra/codec/value.hpp"
#include "zembra/result.hpp"

namespace zembra::codec {

struct Content {
  ValueKind kind = ValueKind::Null;
  bool boolean = false;
  std::uint64_t uint = 0;
  std::int64_t sint = 0;
  double number = 0;
  bool single = false;
  IntForm form = IntForm::Text;
  std::string text;             // Str, Bin
  std::vector<Content> items;   // Array: the elements; Map: key, value, key, value, ...

  // The head this value presents to a reader; `text` points into this content.
  Head head() const;
};

// Reads the rest of a value whose head `head` was just read from `source` (for a container, its
// elements, each through the source's own depth checks).
template <class Source>
Result<Content> buffer_value(Source& source, const Head& head) {
  Content content;
  content.kind = head.kind;
  content.boolean = head.boolean;
  content.uint = head.uint;
  content.sint = head.sint;
  content.number = head.number;
  content.single = head.single;
  content.form = head.form;
  if (head.kind == ValueKind::Str || head.kind == ValueKind::Bin) content.text.assign(head.text);
  if (head.kind == ValueKind::Array) {
    if (head.counted) content.items.reserve(head.count);
    while (ZEMBRA_TRY(source.next_element())) {
      const Head element = ZEMBRA_TRY(source.next_value());
      content.items.push_back(ZEMBRA_TRY(buffer_value(source, element)));
    }
  } else if (head.kind == ValueKind::Map) {
    if (head.counted) content.items.reserve(std::size_t{head.count} * 2);
    Head key;
    while (ZEMBRA_TRY(source.next_key(key))) {
      // The key is copied before its value is read, which may reuse the reader's text buffer.
      content.items.push_back(ZEMBRA_TRY(buffer_value(source, key)));
      const Head value = ZEMBRA_TRY(source.next_value());
      content.items.push_back(ZEMBRA_TRY(buffer_value(source, value)));
    }
  }
  return content;
}

// Skips the rest of a value whose head was just read.
template <class Source>
Status skip_rest(Source& source, const Head& head) {
  if (head.kind == ValueKind::Array) {
    while (ZEMBRA_TRY(source.next_element())) ZEMBRA_TRY_VOID(skip_rest(source, ZEMBRA_TRY(source.next_value())));
  } else if (head.kind == ValueKind::Map) {
    Head key;
    while (ZEMBRA_TRY(source.next_key(key))) {
      ZEMBRA_TRY_VOID(skip_rest(source, key));
      ZEMBRA_TRY_VOID(skip_rest(source, ZEMBRA_TRY(source.next_value())));
    }
  }
  return {};
}

template <class Source>
Status skip_value(Source& source) {
  return skip_rest(source, ZEMBRA_TRY(source.next_value()));
}

class ContentSource {
 public:
  static constexpr bool kJson = false;
  static constexpr bool kBuffered = true;
  static constexpr bool kBinAsRecordArray = false;

  // `from_json` tells how the content was read; `suffix` is appended to every error message (the
  // JSON reader's position after the buffered value).
  ContentSource(const Content& root, bool from_json, std::string suffix)
      : pending_(&root), from_json_(from_json), suffix_(std::move(suffix)) {}

  std::string_view null_words() const { return from_json_ ? "null" : "unit value"; }
  bool from_json() const { return from_json_; }

  Result<Head> next_value();
  Result<bool> next_element();
  Result<bool> next_key(Head& key);

  ZembraError error(CodecErrorKind kind, std::string message) const;
  ZembraError too_many_elements(const Head& array, std::size_t positions, std::string_view length_text) const;
  std::string position_suffix() const { return suffix_; }
  std::size_t depth() const { return stack_.size(); }

 private:
  struct Frame {
    const Content* container;
    std::size_t index;
    const Content* after;  // for a compound map key: its value, pending once the key is read
  };
  bool leave();

  const Content* pending_;
  bool from_json_;
  std::string suffix_;
  std::vector<Frame> stack_;
};

}  // namespace zembra::codec
