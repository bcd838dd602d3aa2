#include "zembra/codec/content.hpp"

#include <cassert>

namespace zembra::codec {

Head Content::head() const {
  Head head;
  head.kind = kind;
  head.boolean = boolean;
  head.uint = uint;
  head.sint = sint;
  head.number = number;
  head.single = single;
  head.form = form;
  if (kind == ValueKind::Str || kind == ValueKind::Bin) {
    head.text = text;
    head.count = static_cast<std::uint32_t>(text.size());
    head.counted = true;
  }
  if (kind == ValueKind::Array || kind == ValueKind::Map) {
    head.count = static_cast<std::uint32_t>(kind == ValueKind::Map ? items.size() / 2 : items.size());
    head.counted = true;
  }
  return head;
}

Result<Head> ContentSource::next_value() {
  const Content* value = pending_;
  pending_ = nullptr;
  if (value == nullptr) return error(CodecErrorKind::EndOfInput, "no value left in the buffered content");
  if (value->kind == ValueKind::Array || value->kind == ValueKind::Map) stack_.push_back(Frame{value, 0, nullptr});
  return value->head();
}

bool ContentSource::leave() {
  pending_ = stack_.back().after;
  stack_.pop_back();
  return false;
}

Result<bool> ContentSource::next_element() {
  assert(!stack_.empty());
  Frame& frame = stack_.back();
  if (frame.index >= frame.container->items.size()) return leave();
  pending_ = &frame.container->items[frame.index++];
  return true;
}

Result<bool> ContentSource::next_key(Head& key) {
  assert(!stack_.empty());
  Frame& frame = stack_.back();
  if (frame.index + 1 >= frame.container->items.size()) return leave();
  const Content& key_content = frame.container->items[frame.index];
  const Content* value = &frame.container->items[frame.index + 1];
  frame.index += 2;
  key = key_content.head();
  if (key_content.kind == ValueKind::Array || key_content.kind == ValueKind::Map) {
    // A compound key is entered like any container; its value is pending once it is left.
    stack_.push_back(Frame{&key_content, 0, value});
    pending_ = nullptr;
  } else {
    pending_ = value;
  }
  return true;
}

ZembraError ContentSource::error(CodecErrorKind kind, std::string message) const {
  return make_codec_error(kind, message + suffix_, 0);
}

ZembraError ContentSource::too_many_elements(const Head& array, std::size_t positions, std::string_view) const {
  return error(CodecErrorKind::InvalidLength,
               invalid_length_text(array.count, std::to_string(positions) + " elements in sequence"));
}

}  // namespace zembra::codec
