#pragma once

// XML helpers shared by the extractors that read XML event by event.
//
// EntityReader wraps a pull reader and folds each run of text events and entity references into
// one text event: text contributes its raw bytes, a reference what resolve_general_ref gives for
// it. References to entities other than the predefined ones, nbsp and characters therefore
// vanish from the text; a DOCTYPE is passed through as an event and never consulted, so nothing
// a document declares can expand.

#include <optional>
#include <string>
#include <string_view>

#include "zembra/result.hpp"
#include "zembra/utils/cow_text.hpp"
#include "zembra/xml/pull_reader.hpp"

namespace zembra::utils::xml_utils {

class EntityReader {
 public:
  explicit EntityReader(xml::PullReader reader) : reader_(std::move(reader)) {}

  // The next event, with text and references folded. A folded text event spans the bytes of the
  // whole run; its text stays valid until the next call. The event that ended a run is returned
  // by the following call. A reader failure is returned at once and drops the run.
  Result<xml::Event> read_event();

  const xml::PullReader& reader() const { return reader_; }

 private:
  xml::PullReader reader_;
  std::optional<xml::Event> lookahead_;
  std::string buffer_;
};

// The text a reference stands for, given its name without "&" and ";": a valid numeric
// character reference ("#65", "#x41") gives its character, "lt", "gt", "amp", "apos" and "quot"
// their characters, "nbsp" U+00A0, and anything else (a malformed or invalid number too) the
// empty text.
std::string resolve_general_ref(std::string_view name);

// The first DOCTYPE declaration: from "<!DOCTYPE" (case-sensitive) up to, not including, the ">"
// that closes it outside any internal subset ("[...]"). Nothing when there is none or it is not
// closed. Quotes are not looked at, so a ">" in a literal outside the subset ends it.
std::optional<std::string_view> doctype_declaration(std::string_view text);

// The text without its first DOCTYPE declaration (internal subset included), or the input
// itself when there is none or it is not closed.
CowText strip_doctype(std::string_view text);

}  // namespace zembra::utils::xml_utils
