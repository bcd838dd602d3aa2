#include "zembra/utils/xml_utils.hpp"

#include "zembra/xml/chars.hpp"

namespace zembra::utils::xml_utils {

namespace {

bool folds(xml::EventKind kind) { return kind == xml::EventKind::Text || kind == xml::EventKind::GeneralRef; }

void append_resolved(std::string& out, std::string_view name) {
  if (xml::append_reference(out, name)) return;
  if (name == "nbsp") out.append("\xC2\xA0");
}

}  // namespace

Result<xml::Event> EntityReader::read_event() {
  xml::Event first;
  if (lookahead_) {
    first = *lookahead_;
    lookahead_.reset();
  } else if (!reader_.read(first)) {
    return reader_.error();
  }
  if (!folds(first.kind)) return first;

  // Text stays a view of the input unless something has to be appended to it.
  bool copied = false;
  buffer_.clear();
  if (first.kind == xml::EventKind::GeneralRef) {
    append_resolved(buffer_, first.name);
    copied = true;
  }
  std::size_t end = first.end;
  xml::Event next;
  for (;;) {
    if (!reader_.read(next)) return reader_.error();
    if (!folds(next.kind)) break;
    if (!copied) {
      buffer_.assign(first.text);
      copied = true;
    }
    if (next.kind == xml::EventKind::Text) {
      buffer_.append(next.text);
    } else {
      append_resolved(buffer_, next.name);
    }
    end = next.end;
  }
  lookahead_ = next;
  xml::Event text;
  text.kind = xml::EventKind::Text;
  text.offset = first.offset;
  text.end = end;
  text.text = copied ? std::string_view(buffer_) : first.text;
  return text;
}

std::string resolve_general_ref(std::string_view name) {
  std::string out;
  append_resolved(out, name);
  return out;
}

std::optional<std::string_view> doctype_declaration(std::string_view text) {
  static constexpr std::string_view kOpen = "<!DOCTYPE";
  const std::size_t begin = text.find(kOpen);
  if (begin == std::string_view::npos) return std::nullopt;
  std::size_t depth = 0;
  for (std::size_t i = begin + kOpen.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '>' && depth == 0) {
      return text.substr(begin, i - begin);
    }
  }
  return std::nullopt;
}

CowText strip_doctype(std::string_view text) {
  const std::optional<std::string_view> declaration = doctype_declaration(text);
  if (!declaration) return CowText::borrowed(text);
  const std::size_t begin = static_cast<std::size_t>(declaration->data() - text.data());
  const std::size_t end = begin + declaration->size() + 1;  // past its ">"
  std::string out;
  out.reserve(text.size() - (end - begin));
  out.append(text.substr(0, begin));
  out.append(text.substr(end));
  return CowText::owned(std::move(out));
}

}  // namespace zembra::utils::xml_utils
