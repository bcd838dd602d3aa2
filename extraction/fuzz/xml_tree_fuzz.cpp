// The XML tree on arbitrary bytes. A tree that builds must be consistent: the walk in document
// order meets every node once, every span lies in the source and an element's span is a tag
// pair (or one empty-element tag), and every decoded text is valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zembra/utils/utf8.hpp"
#include "zembra/xml/text_input.hpp"
#include "zembra/xml/tree.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembra::xml;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TreeOptions options;
  options.max_depth = 256;
  options.max_iterations = 200'000;
  options.max_entity_length = 64;
  const zembra::Result<Document> document = Document::parse(input, options);
  if (!document.ok()) return 0;
  const std::string_view source = document->source();
  std::size_t nodes = 0;
  for (const Node node : document->root().descendants()) {
    ++nodes;
    const Span span = node.span();
    if (span.begin > span.end || span.end > source.size()) __builtin_trap();
    if (zembra::utils::find_invalid_utf8(node.text()) != std::string_view::npos) __builtin_trap();
    if (node.is_element()) {
      const std::string_view slice = node.source();
      if (slice.size() < 3 || slice.front() != '<' || slice.back() != '>') __builtin_trap();
      if (slice.substr(1, node.qname().size()) != node.qname()) __builtin_trap();
      if (node.local_name().empty() || node.local_name().find(':') != std::string_view::npos) __builtin_trap();
      for (const AttributeView attribute : node.attributes()) {
        if (zembra::utils::find_invalid_utf8(attribute.value()) != std::string_view::npos) __builtin_trap();
        if (!attribute.prefix().empty() && attribute.namespace_uri().empty()) __builtin_trap();
      }
      const Node parent = node.parent();
      if (parent && parent.is_element() && (span.begin < parent.span().begin || span.end > parent.span().end))
        __builtin_trap();
    }
  }
  if (nodes != document->node_count()) __builtin_trap();
  return 0;
}
