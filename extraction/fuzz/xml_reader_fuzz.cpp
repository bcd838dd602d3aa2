// The XML pull reader, the entity-folding reader and the small XML helpers on arbitrary bytes.
// Beyond not crashing, the reader's events must tile the input: each begins where the one before
// ended, and every view lies inside that event's bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zembra/cancellation.hpp"
#include "zembra/utils/whitespace.hpp"
#include "zembra/utils/xml_utils.hpp"
#include "zembra/xml/pull_reader.hpp"
#include "zembra/utils/utf8.hpp"
#include "zembra/xml/text_input.hpp"

namespace {

using namespace zembra;

bool inside(std::string_view view, std::string_view input, const xml::Event& event) {
  if (view.empty()) return true;
  const char* begin = input.data() + event.offset;
  const char* end = input.data() + event.end;
  return view.data() >= begin && view.data() + view.size() <= end;
}

void check_reader(std::string_view input) {
  IterationBudget budget(1'000'000);
  xml::ReaderOptions options;
  options.max_depth = 64;
  options.max_reference_length = 64;
  options.budget = &budget;
  xml::PullReader reader(input, options);
  std::size_t expected = input.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  xml::Event event;
  while (reader.read(event)) {
    if (event.offset != expected || event.end < event.offset || event.end > input.size()) __builtin_trap();
    if (!inside(event.name, input, event) || !inside(event.text, input, event)) __builtin_trap();
    for (const xml::Attribute& attribute : event.attributes)
      if (!inside(attribute.name, input, event) || !inside(attribute.value, input, event)) __builtin_trap();
    if (event.kind == xml::EventKind::Eof) {
      if (event.offset != input.size()) __builtin_trap();
      break;
    }
    if (event.end == event.offset) __builtin_trap();  // every event but the end consumes bytes
    expected = event.end;
  }
}

void check_entity_reader(std::string_view input) {
  xml::ReaderOptions options;
  options.max_depth = 64;
  utils::xml_utils::EntityReader reader{xml::PullReader(input, options)};
  for (int i = 0; i < 100'000; ++i) {
    Result<xml::Event> event = reader.read_event();
    if (!event.ok() || event->kind == xml::EventKind::Eof) return;
    // Folding never produces more than the run's bytes: a reference resolves to at most its own
    // length.
    if (event->kind == xml::EventKind::Text && event->text.size() > event->end - event->offset) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_reader(input);
  check_entity_reader(input);
  if (Result<xml::XmlText> text = xml::prepare_xml_text(input); text.ok()) {
    if (utils::find_invalid_utf8(text->text()) != std::string_view::npos) __builtin_trap();
    check_reader(text->text());
  }
  const utils::CowText stripped = utils::xml_utils::strip_doctype(input);
  if (stripped.view().size() > input.size()) __builtin_trap();
  const utils::CowText normalized = utils::normalize_whitespace(input);
  if (normalized.view().size() > input.size()) __builtin_trap();
  (void)utils::xml_utils::resolve_general_ref(input.substr(0, 16));
  return 0;
}
