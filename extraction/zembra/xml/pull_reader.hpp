#pragma once

// A zero-copy XML pull reader. It walks UTF-8 text once and hands out one event at a time; every
// name, value and text of an event is a view into the input, exactly as written: qualified names
// keep their prefix ("w:p"), attribute values and text are not unescaped, and each entity or
// character reference ("&amp;", "&#65;") is an event of its own between text events. Every event
// carries the byte range it covers, so callers can slice the source of any element.
//
// The reader checks well-formedness as it goes: names and tag syntax, quoted attribute values,
// duplicate attributes, end tags against the open element, one root element, no text outside
// it, no control characters, no "--" in comments, and a well-formed reference after every "&".
// Names are checked for their ASCII structure; any byte from 0x80 up counts as a name character.
// A DOCTYPE declaration is reported as an event and skipped over; nothing in it is ever
// processed, so no entity it declares can expand.
//
// The input is not validated as UTF-8 here; prepare_xml_text (text_input.hpp) does that, and
// transcodes UTF-16 and declared encodings, before text reaches the reader. A UTF-8 byte order
// mark at the very start is skipped. The input must outlive the reader and its events.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/cancellation.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/result.hpp"

namespace zembra::xml {

enum class EventKind : std::uint8_t {
  Start,       // <name attr="v">
  End,         // </name>
  Empty,       // <name attr="v"/>
  Text,        // character data between markup, raw
  CData,       // <![CDATA[...]]>
  Comment,     // <!--...-->
  Decl,        // <?xml ...?> at the start of the document
  PI,          // <?target data?>
  DocType,     // <!DOCTYPE ...>, reported, never processed
  GeneralRef,  // &name; or &#...; between text events
  Eof,         // end of input after the root element
};

std::string_view event_kind_name(EventKind kind);

struct Attribute {
  std::string_view name;   // qualified name as written
  std::string_view value;  // between the quotes, not unescaped
  std::size_t offset = 0;  // byte offset of the name
};

struct Event {
  EventKind kind = EventKind::Eof;
  std::size_t offset = 0;  // byte offset of the event's first byte
  std::size_t end = 0;     // byte offset just past its last byte
  // Start, End, Empty: the qualified name. PI: the target. GeneralRef: the text between "&" and
  // ";" ("amp", "#x41"). DocType: the declared root name.
  std::string_view name;
  // Text: the raw text. CData, Comment: the content between the delimiters. PI: the data after
  // the target and its white space. Decl: what follows "<?xml" up to "?>". DocType: what follows
  // the name up to the closing ">", internal subset included.
  std::string_view text;
  // Start and Empty: the attributes in document order. Valid until the next read.
  std::span<const Attribute> attributes;

  std::string_view source(std::string_view input) const { return input.substr(offset, end - offset); }
};

struct ReaderOptions {
  std::uint64_t max_depth = 1'024;                // open elements at once (max_xml_depth)
  std::uint64_t max_reference_length = 1'048'576;  // bytes of a reference name (max_entity_length)
  IterationBudget* budget = nullptr;              // charged one iteration per event when set

  static ReaderOptions from_limits(const extractors::security::SecurityLimits& limits,
                                   IterationBudget* budget = nullptr);
};

struct LineColumn {
  std::size_t line = 1;    // 1-based
  std::size_t column = 1;  // 1-based, in characters
};
LineColumn line_column(std::string_view text, std::size_t offset);

// The Parsing error "<what> at line L, column C" for a problem at `offset` of `text`.
ZembraError syntax_error(std::string_view text, std::size_t offset, std::string_view what);

class PullReader {
 public:
  explicit PullReader(std::string_view text, ReaderOptions options = {});

  // The next event. After the root element and what follows it, Eof, and Eof again on every
  // later call. A failure is returned again on every later call.
  Result<Event> next();

  // The same as next() without building a Result: false on failure, then error() tells why.
  bool read(Event& event);
  const ZembraError& error() const { return *error_; }

  // The number of elements open after the last event.
  std::size_t depth() const { return open_.size(); }
  // The byte offset where the next event begins.
  std::size_t position() const { return pos_; }
  std::string_view input() const { return text_; }

 private:
  enum class Phase : std::uint8_t { Prolog, Root, Epilog };
  struct Open {
    std::string_view name;
    std::size_t offset;
  };

  bool read_text(Event& event);
  bool read_reference(Event& event);
  bool read_start_tag(Event& event);
  bool read_end_tag(Event& event);
  bool read_pi(Event& event);
  bool read_bang(Event& event);
  bool read_comment(Event& event);
  bool read_cdata(Event& event);
  bool read_doctype(Event& event);
  bool finish(Event& event);
  bool check_duplicate_attributes();
  // Scans "&...;" starting at `at`; returns the offset past ";" or 0 after failing.
  std::size_t scan_reference(std::size_t at);
  // The end of the name that begins at `at`, or `at` when none begins there.
  std::size_t name_end(std::size_t at) const;
  std::size_t skip_space(std::size_t at) const;
  bool check_chars(std::size_t begin, std::size_t end);
  bool fail(std::size_t offset, std::string_view what);
  bool fail_with(ZembraError error);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;  // first byte after a byte order mark
  Phase phase_ = Phase::Prolog;
  bool doctype_seen_ = false;
  ReaderOptions options_;
  std::vector<Open> open_;
  std::vector<Attribute> attributes_;
  std::vector<std::string_view> scratch_names_;
  std::optional<ZembraError> error_;
};

}  // namespace zembra::xml
