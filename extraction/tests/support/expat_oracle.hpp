#pragma once

// The XML reader's test oracle: expat, turned into a stream of folded events (adjacent character
// data joined into one text, empty elements as a start and an end) that the reader's and the
// tree's events are compared with. Expat is fed the input in 1 MiB chunks and its events are
// drained as they are compared, so a 100 MB part needs no second copy in memory.
//
// Names are compared as "namespace\x01local" in namespace mode (as expat reports them), raw
// qualified names otherwise. Start and end events carry the byte range expat reports for the
// tag, so element spans can be checked against it.

#include <expat.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zembra::testing {

struct FoldedEvent {
  enum class Kind { Start, End, Text, Comment, PI };
  Kind kind = Kind::Text;
  std::string name;  // element name, or PI target
  std::string text;  // text, comment or PI data
  // Start: the start tag's bytes. End: the end tag's bytes; for an empty element an empty range
  // at the end of its one tag.
  std::size_t begin = 0;
  std::size_t end = 0;

  // Events are reused, so that comparing a 100 MB part does not allocate per event: the
  // attributes are the first `attribute_count` pairs.
  void reset(Kind new_kind) {
    kind = new_kind;
    name.clear();
    text.clear();
    attribute_count = 0;
    begin = end = 0;
  }
  void add_attribute(std::string_view attribute_name, std::string_view value) {
    if (attribute_count == attribute_pairs.size()) attribute_pairs.emplace_back();
    attribute_pairs[attribute_count].first.assign(attribute_name);
    attribute_pairs[attribute_count].second.assign(value);
    ++attribute_count;
  }
  std::string& add_attribute_name(std::string_view attribute_name) {
    add_attribute(attribute_name, {});
    return attribute_pairs[attribute_count - 1].second;
  }
  std::size_t attributes() const { return attribute_count; }
  std::string& attribute_name(std::size_t i) { return attribute_pairs[i].first; }
  const std::pair<std::string, std::string>& attribute(std::size_t i) const { return attribute_pairs[i]; }

  // Compares what the reader must agree on; byte ranges are compared separately.
  bool same_content(const FoldedEvent& other) const {
    if (kind != other.kind || name != other.name || text != other.text || attribute_count != other.attribute_count)
      return false;
    for (std::size_t i = 0; i < attribute_count; ++i)
      if (attribute_pairs[i] != other.attribute_pairs[i]) return false;
    return true;
  }

 private:
  std::vector<std::pair<std::string, std::string>> attribute_pairs;
  std::size_t attribute_count = 0;
};

inline std::ostream& operator<<(std::ostream& out, const FoldedEvent& event) {
  static constexpr const char* kKinds[] = {"Start", "End", "Text", "Comment", "PI"};
  out << kKinds[static_cast<int>(event.kind)] << " name='" << event.name << "'";
  for (std::size_t i = 0; i < event.attributes(); ++i)
    out << " " << event.attribute(i).first << "='" << event.attribute(i).second << "'";
  if (!event.text.empty()) out << " text='" << event.text.substr(0, 200) << "'";
  out << " [" << event.begin << ", " << event.end << ")";
  return out;
}

class ExpatStream {
 public:
  ExpatStream(std::string_view bytes, bool namespaces) : bytes_(bytes) {
    parser_ = namespaces ? XML_ParserCreateNS(nullptr, '\x01') : XML_ParserCreate(nullptr);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &ExpatStream::on_start, &ExpatStream::on_end);
    XML_SetCharacterDataHandler(parser_, &ExpatStream::on_text);
    XML_SetCommentHandler(parser_, &ExpatStream::on_comment);
    XML_SetProcessingInstructionHandler(parser_, &ExpatStream::on_pi);
  }
  ~ExpatStream() { XML_ParserFree(parser_); }
  ExpatStream(const ExpatStream&) = delete;
  ExpatStream& operator=(const ExpatStream&) = delete;

  // The next folded event, or nothing at the end of the document. Expat's failure, if any, is
  // in error() afterwards.
  // The next folded event, or nullptr at the end of the document. The event stays valid until
  // the next call.
  const FoldedEvent* next() {
    if (head_ == tail_) {
      head_ = tail_ = 0;
      while (tail_ == 0 && !done_) feed();
      if (tail_ == 0) return nullptr;
    }
    return &queue_[head_++];
  }

  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kChunk = 1 << 20;

  void feed() {
    const std::size_t size = std::min(kChunk, bytes_.size() - fed_);
    const bool last = fed_ + size == bytes_.size();
    if (XML_Parse(parser_, bytes_.data() + fed_, static_cast<int>(size), last) == XML_STATUS_ERROR) {
      error_ = std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + " at line " +
               std::to_string(XML_GetCurrentLineNumber(parser_));
      done_ = true;
      return;
    }
    fed_ += size;
    if (last) {
      flush_text();
      done_ = true;
    }
  }

  FoldedEvent& push(FoldedEvent::Kind kind) {
    if (tail_ == queue_.size()) queue_.emplace_back();
    FoldedEvent& event = queue_[tail_++];
    event.reset(kind);
    return event;
  }

  void flush_text() {
    if (text_.empty()) return;
    push(FoldedEvent::Kind::Text).text.swap(text_);
    text_.clear();
  }

  std::size_t index() const { return static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_)); }
  std::size_t count() const { return static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)); }

  static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<ExpatStream*>(data);
    self->flush_text();
    FoldedEvent& event = self->push(FoldedEvent::Kind::Start);
    event.name = name;
    for (const XML_Char** a = attributes; *a; a += 2) event.add_attribute(a[0], a[1]);
    event.begin = self->index();
    event.end = event.begin + self->count();
    self->last_start_end_ = event.end;
  }

  static void on_end(void* data, const XML_Char* name) {
    auto* self = static_cast<ExpatStream*>(data);
    self->flush_text();
    FoldedEvent& event = self->push(FoldedEvent::Kind::End);
    event.name = name;
    event.begin = self->index();
    // An empty element's end comes within its one tag, which expat counts as zero bytes here.
    event.end = self->count() == 0 ? self->last_start_end_ : event.begin + self->count();
    if (self->count() == 0) event.begin = event.end;
  }

  static void on_text(void* data, const XML_Char* text, int length) {
    static_cast<ExpatStream*>(data)->text_.append(text, static_cast<std::size_t>(length));
  }

  static void on_comment(void* data, const XML_Char* text) {
    auto* self = static_cast<ExpatStream*>(data);
    self->flush_text();
    self->push(FoldedEvent::Kind::Comment).text = text;
  }

  static void on_pi(void* data, const XML_Char* target, const XML_Char* text) {
    auto* self = static_cast<ExpatStream*>(data);
    self->flush_text();
    FoldedEvent& event = self->push(FoldedEvent::Kind::PI);
    event.name = target;
    event.text = text;
  }

  std::string_view bytes_;
  XML_Parser parser_;
  std::size_t fed_ = 0;
  bool done_ = false;
  std::string error_;
  std::string text_;
  std::size_t last_start_end_ = 0;
  std::vector<FoldedEvent> queue_;  // [head_, tail_) are pending; drained slots are reused
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace zembra::testing
