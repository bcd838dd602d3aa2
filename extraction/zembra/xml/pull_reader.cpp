#include "zembra/xml/pull_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "zembra/utils/text.hpp"
#include "zembra/xml/chars.hpp"

namespace zembra::xml {

namespace {

using extractors::security::SecurityError;

// Byte classes while scanning character data and attribute values.
enum : std::uint8_t {
  kPlain = 0,
  kStop = 1,   // '<' or '&'
  kCheck = 2,  // a forbidden control, or ']' (text) / a quote (attribute values)
};

constexpr chars::ByteTable make_text_table() {
  chars::ByteTable table{};
  for (int c = 0; c < 0x20; ++c) table.at[c] = kCheck;
  chars::set(table, "\t\n\r", kPlain);
  chars::set(table, "<&", kStop);
  chars::set(table, "]", kCheck);
  return table;
}
constexpr chars::ByteTable kTextTable = make_text_table();

constexpr chars::ByteTable make_value_table() {
  chars::ByteTable table{};
  for (int c = 0; c < 0x20; ++c) table.at[c] = kCheck;
  chars::set(table, "\t\n\r", kPlain);
  chars::set(table, "<&", kStop);
  chars::set(table, "\"'", kCheck);
  return table;
}
constexpr chars::ByteTable kValueTable = make_value_table();

std::size_t find(std::string_view text, std::size_t from, std::string_view what) {
  if (from >= text.size()) return std::string_view::npos;
  return text.find(what, from);
}

bool iequals_xml(std::string_view name) {
  return name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

void set_event(Event& event, EventKind kind, std::size_t offset, std::size_t end, std::string_view name,
               std::string_view text, std::span<const Attribute> attributes = {}) {
  event.kind = kind;
  event.offset = offset;
  event.end = end;
  event.name = name;
  event.text = text;
  event.attributes = attributes;
}

std::string describe_char(char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(c);
  return std::string("invalid character U+00") + kHex[b >> 4] + kHex[b & 15];
}

}  // namespace

std::string_view event_kind_name(EventKind kind) {
  static constexpr std::array<std::string_view, 11> kNames = {
      "Start", "End", "Empty", "Text", "CData", "Comment", "Decl", "PI", "DocType", "GeneralRef", "Eof"};
  return kNames[static_cast<std::size_t>(kind)];
}

ReaderOptions ReaderOptions::from_limits(const extractors::security::SecurityLimits& limits,
                                         IterationBudget* budget) {
  ReaderOptions options;
  options.max_depth = limits.max_xml_depth;
  options.max_reference_length = limits.max_entity_length;
  options.budget = budget;
  return options;
}

LineColumn line_column(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  LineColumn at;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++at.line;
      line_start = i + 1;
    }
  }
  for (std::size_t i = line_start; i < offset; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++at.column;
  return at;
}

ZembraError syntax_error(std::string_view text, std::size_t offset, std::string_view what) {
  const LineColumn at = line_column(text, offset);
  std::string message(what);
  message += " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
  return ZembraError::parsing(std::move(message));
}

PullReader::PullReader(std::string_view text, ReaderOptions options) : text_(text), options_(options) {
  if (text_.size() >= 3 && text_.substr(0, 3) == "\xEF\xBB\xBF") start_ = pos_ = 3;
}

Result<Event> PullReader::next() {
  Event event;
  if (!read(event)) return *error_;
  return event;
}

bool PullReader::fail(std::size_t offset, std::string_view what) {
  return fail_with(syntax_error(text_, offset, what));
}

bool PullReader::fail_with(ZembraError error) {
  error_ = std::move(error);
  return false;
}

bool PullReader::read(Event& event) {
  if (error_) return false;
  if (options_.budget) {
    Status charged = options_.budget->charge();
    if (!charged.ok()) return fail_with(std::move(charged).error());
  }
  if (pos_ >= text_.size()) return finish(event);
  const char c = text_[pos_];
  if (c == '<') {
    if (pos_ + 1 >= text_.size()) return fail(pos_, "unexpected end of input after '<'");
    switch (text_[pos_ + 1]) {
      case '/':
        return read_end_tag(event);
      case '?':
        return read_pi(event);
      case '!':
        return read_bang(event);
      default:
        return read_start_tag(event);
    }
  }
  if (c == '&') return read_reference(event);
  return read_text(event);
}

bool PullReader::read_text(Event& event) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t begin = pos_;
  std::size_t i = pos_;
  for (;;) {
    // The common case: a run of ordinary bytes, four at a time.
    while (i + 4 <= n && !(kTextTable.at[static_cast<unsigned char>(p[i])] | kTextTable.at[static_cast<unsigned char>(p[i + 1])] |
                           kTextTable.at[static_cast<unsigned char>(p[i + 2])] | kTextTable.at[static_cast<unsigned char>(p[i + 3])]))
      i += 4;
    while (i < n && kTextTable.at[static_cast<unsigned char>(p[i])] == kPlain) ++i;
    if (i >= n || kTextTable.at[static_cast<unsigned char>(p[i])] == kStop) break;
    if (p[i] == ']') {
      if (i + 2 < n && p[i + 1] == ']' && p[i + 2] == '>') return fail(i, "']]>' is not allowed in text");
      ++i;
      continue;
    }
    return fail(i, describe_char(p[i]));
  }
  if (phase_ != Phase::Root) {
    for (std::size_t k = begin; k < i; ++k)
      if (!chars::is_space(p[k])) return fail(k, "text outside the root element");
  }
  set_event(event, EventKind::Text, begin, i, {}, text_.substr(begin, i - begin));
  pos_ = i;
  return true;
}

std::size_t PullReader::scan_reference(std::size_t at) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = at + 1;
  // The name may not run longer than the limit; stop scanning there instead of at the end of a
  // hostile input.
  const std::size_t limit = options_.max_reference_length;
  const std::size_t stop = n - i > limit ? i + limit : n;
  if (i < n && p[i] == '#') {
    ++i;
    const bool hex = i < n && p[i] == 'x';
    if (hex) ++i;
    const std::size_t digits = i;
    while (i < stop && (hex ? utils::hex_digit_value(p[i]) >= 0 : p[i] >= '0' && p[i] <= '9')) ++i;
    if (i == digits) {
      fail(at, "malformed character reference");
      return 0;
    }
  } else {
    if (i >= n || !chars::is_name_start(p[i])) {
      fail(at, "'&' must begin an entity or character reference");
      return 0;
    }
    while (i < stop && chars::is_name(p[i])) ++i;
  }
  if (i >= n || p[i] != ';') {
    if (i == stop && stop < n && chars::is_name(p[i])) {
      // The name is longer than the limit; its full length was not measured.
      fail_with(SecurityError::entity_too_long(limit + 1, limit).into_error());
      return 0;
    }
    fail(at, "entity reference is not closed by ';'");
    return 0;
  }
  return i + 1;
}

bool PullReader::read_reference(Event& event) {
  if (phase_ != Phase::Root) return fail(pos_, "entity reference outside the root element");
  const std::size_t end = scan_reference(pos_);
  if (end == 0) return false;
  set_event(event, EventKind::GeneralRef, pos_, end, text_.substr(pos_ + 1, end - pos_ - 2), {});
  pos_ = end;
  return true;
}

bool PullReader::read_start_tag(Event& event) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t begin = pos_;
  std::size_t i = name_end(pos_ + 1);
  if (i == begin + 1) return fail(i, "expected an element name after '<'");
  const std::string_view name = text_.substr(begin + 1, i - begin - 1);
  if (phase_ == Phase::Epilog) return fail(begin, "content after the root element");
  attributes_.clear();
  EventKind kind;
  for (;;) {
    const std::size_t space = i;
    i = skip_space(i);
    if (i >= n) return fail(i, "unexpected end of input inside a start tag");
    if (p[i] == '>') {
      ++i;
      kind = EventKind::Start;
      break;
    }
    if (p[i] == '/') {
      if (i + 1 < n && p[i + 1] == '>') {
        i += 2;
        kind = EventKind::Empty;
        break;
      }
      return fail(i, "expected '>' after '/' in a start tag");
    }
    if (i == space) return fail(i, "expected white space before an attribute");
    const std::size_t name_begin = i;
    const std::size_t name_stop = name_end(i);
    if (name_stop == name_begin) return fail(i, "expected an attribute name");
    i = skip_space(name_stop);
    if (i >= n || p[i] != '=') return fail(i, "expected '=' after an attribute name");
    i = skip_space(i + 1);
    if (i >= n || (p[i] != '"' && p[i] != '\'')) return fail(i, "expected a quoted attribute value");
    const char quote = p[i];
    const std::size_t value_begin = ++i;
    for (;;) {
      while (i < n && kValueTable.at[static_cast<unsigned char>(p[i])] == kPlain) ++i;
      if (i >= n) return fail(value_begin - 1, "attribute value is not closed");
      const char c = p[i];
      if (c == quote) break;
      if (c == '"' || c == '\'') {
        ++i;
      } else if (c == '&') {
        i = scan_reference(i);
        if (i == 0) return false;
      } else if (c == '<') {
        return fail(i, "'<' is not allowed in an attribute value");
      } else {
        return fail(i, describe_char(c));
      }
    }
    attributes_.push_back(Attribute{text_.substr(name_begin, name_stop - name_begin),
                                    text_.substr(value_begin, i - value_begin), name_begin});
    ++i;
  }
  if (attributes_.size() > 1 && !check_duplicate_attributes()) return false;
  // An empty element is as deep as a start tag in its place.
  if (open_.size() >= options_.max_depth)
    return fail_with(SecurityError::xml_depth_exceeded(open_.size() + 1, options_.max_depth).into_error());
  if (kind == EventKind::Start) {
    open_.push_back(Open{name, begin});
    phase_ = Phase::Root;
  } else if (open_.empty()) {
    phase_ = Phase::Epilog;
  }
  set_event(event, kind, begin, i, name, {}, attributes_);
  pos_ = i;
  return true;
}

bool PullReader::check_duplicate_attributes() {
  const std::size_t count = attributes_.size();
  if (count <= 16) {
    for (std::size_t a = 1; a < count; ++a)
      for (std::size_t b = 0; b < a; ++b)
        if (attributes_[a].name == attributes_[b].name)
          return fail(attributes_[a].offset, "duplicate attribute '" + std::string(attributes_[a].name) + "'");
    return true;
  }
  // Many attributes: sort instead of comparing every pair.
  scratch_names_.clear();
  for (const Attribute& attribute : attributes_) scratch_names_.push_back(attribute.name);
  std::sort(scratch_names_.begin(), scratch_names_.end());
  const auto duplicate = std::adjacent_find(scratch_names_.begin(), scratch_names_.end());
  if (duplicate == scratch_names_.end()) return true;
  // Report the second occurrence in document order.
  bool seen = false;
  for (const Attribute& attribute : attributes_) {
    if (attribute.name != *duplicate) continue;
    if (seen) return fail(attribute.offset, "duplicate attribute '" + std::string(attribute.name) + "'");
    seen = true;
  }
  return false;
}

bool PullReader::read_end_tag(Event& event) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t begin = pos_;
  std::size_t i = name_end(pos_ + 2);
  if (i == begin + 2) return fail(i, "expected an element name after '</'");
  const std::string_view name = text_.substr(begin + 2, i - begin - 2);
  i = skip_space(i);
  if (i >= n || p[i] != '>') return fail(i, "expected '>' to close an end tag");
  ++i;
  if (open_.empty()) return fail(begin, "end tag </" + std::string(name) + "> without a start tag");
  if (open_.back().name != name)
    return fail(begin, "mismatched end tag: expected </" + std::string(open_.back().name) + ">, found </" +
                           std::string(name) + ">");
  open_.pop_back();
  if (open_.empty()) phase_ = Phase::Epilog;
  set_event(event, EventKind::End, begin, i, name, {});
  pos_ = i;
  return true;
}

std::size_t PullReader::name_end(std::size_t at) const {
  const std::size_t n = text_.size();
  if (at >= n || !chars::is_name_start(text_[at])) return at;
  ++at;
  while (at < n && chars::is_name(text_[at])) ++at;
  return at;
}

std::size_t PullReader::skip_space(std::size_t at) const {
  while (at < text_.size() && chars::is_space(text_[at])) ++at;
  return at;
}

bool PullReader::check_chars(std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i)
    if (chars::is_forbidden(text_[i])) return fail(i, describe_char(text_[i]));
  return true;
}

bool PullReader::read_pi(Event& event) {
  const char* p = text_.data();
  const std::size_t begin = pos_;
  std::size_t i = name_end(pos_ + 2);
  if (i == begin + 2) return fail(i, "expected a processing instruction target");
  const std::string_view target = text_.substr(begin + 2, i - begin - 2);
  const std::size_t close = find(text_, i, "?>");
  if (close == std::string_view::npos) return fail(begin, "processing instruction is not closed");
  if (close != i && !chars::is_space(p[i])) return fail(i, "expected white space after the processing instruction target");
  const std::size_t data_begin = i;
  while (i < close && chars::is_space(p[i])) ++i;
  if (!check_chars(data_begin, close)) return false;
  if (iequals_xml(target)) {
    if (target != "xml") return fail(begin, "the processing instruction target '" + std::string(target) + "' is reserved");
    if (begin != start_) return fail(begin, "the XML declaration may only stand at the start of the document");
    if (!text_.substr(i, close - i).starts_with("version") || i == data_begin)
      return fail(begin, "malformed XML declaration");
    set_event(event, EventKind::Decl, begin, close + 2, target, text_.substr(data_begin, close - data_begin));
  } else {
    set_event(event, EventKind::PI, begin, close + 2, target, text_.substr(i, close - i));
  }
  pos_ = close + 2;
  return true;
}

bool PullReader::read_bang(Event& event) {
  const std::string_view rest = text_.substr(pos_);
  if (rest.starts_with("<!--")) return read_comment(event);
  if (rest.starts_with("<![CDATA[")) return read_cdata(event);
  if (rest.starts_with("<!DOCTYPE")) return read_doctype(event);
  return fail(pos_, "unexpected markup after '<!'");
}

bool PullReader::read_comment(Event& event) {
  const std::size_t begin = pos_;
  const std::size_t content = begin + 4;
  const std::size_t dashes = find(text_, content, "--");
  if (dashes == std::string_view::npos) return fail(begin, "comment is not closed");
  if (dashes + 2 >= text_.size() || text_[dashes + 2] != '>') return fail(dashes, "'--' is not allowed inside a comment");
  if (!check_chars(content, dashes)) return false;
  set_event(event, EventKind::Comment, begin, dashes + 3, {}, text_.substr(content, dashes - content));
  pos_ = dashes + 3;
  return true;
}

bool PullReader::read_cdata(Event& event) {
  const std::size_t begin = pos_;
  if (phase_ != Phase::Root) return fail(begin, "CDATA section outside the root element");
  const std::size_t content = begin + 9;
  const std::size_t close = find(text_, content, "]]>");
  if (close == std::string_view::npos) return fail(begin, "CDATA section is not closed");
  if (!check_chars(content, close)) return false;
  set_event(event, EventKind::CData, begin, close + 3, {}, text_.substr(content, close - content));
  pos_ = close + 3;
  return true;
}

bool PullReader::read_doctype(Event& event) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t begin = pos_;
  if (phase_ != Phase::Prolog || doctype_seen_) return fail(begin, "DOCTYPE declaration after the prolog");
  std::size_t i = begin + 9;
  if (i >= n || !chars::is_space(p[i])) return fail(i, "expected white space after '<!DOCTYPE'");
  const std::size_t name_begin = skip_space(i);
  const std::size_t name_stop = name_end(name_begin);
  if (name_stop == name_begin) return fail(name_begin, "expected a name in the DOCTYPE declaration");
  i = name_stop;
  // Find the closing '>' without interpreting anything: skip quoted literals, and comments and
  // processing instructions of the internal subset, since each may hold '>' or brackets.
  std::size_t subset_depth = 0;
  for (;;) {
    if (i >= n) return fail(begin, "DOCTYPE declaration is not closed");
    const char c = p[i];
    if (chars::is_forbidden(c)) return fail(i, describe_char(c));
    if (c == '"' || c == '\'') {
      const std::size_t close = text_.find(c, i + 1);
      if (close == std::string_view::npos) return fail(i, "literal in the DOCTYPE declaration is not closed");
      i = close + 1;
    } else if (subset_depth > 0 && c == '<' && text_.substr(i).starts_with("<!--")) {
      const std::size_t close = find(text_, i + 4, "-->");
      if (close == std::string_view::npos) return fail(i, "comment is not closed");
      i = close + 3;
    } else if (subset_depth > 0 && c == '<' && text_.substr(i).starts_with("<?")) {
      const std::size_t close = find(text_, i + 2, "?>");
      if (close == std::string_view::npos) return fail(i, "processing instruction is not closed");
      i = close + 2;
    } else if (c == '[') {
      ++subset_depth;
      ++i;
    } else if (c == ']') {
      if (subset_depth > 0) --subset_depth;
      ++i;
    } else if (c == '>' && subset_depth == 0) {
      break;
    } else {
      ++i;
    }
  }
  doctype_seen_ = true;
  set_event(event, EventKind::DocType, begin, i + 1, text_.substr(name_begin, name_stop - name_begin), text_.substr(name_stop, i - name_stop));
  pos_ = i + 1;
  return true;
}

bool PullReader::finish(Event& event) {
  if (!open_.empty())
    return fail(text_.size(), "unexpected end of input: <" + std::string(open_.back().name) + "> is not closed");
  if (phase_ == Phase::Prolog) return fail(text_.size(), "no root element");
  set_event(event, EventKind::Eof, text_.size(), text_.size(), {}, {});
  return true;
}

}  // namespace zembra::xml
