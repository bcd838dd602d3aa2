#include "zembra/core/mime/xml_vocabulary.hpp"

#include <string>

#include "zembra/utils/xml_utils.hpp"

namespace zembra::core::mime {
namespace {

constexpr std::string_view kDoctype = "<!DOCTYPE";
// The DocBook 5 namespace name.
constexpr std::string_view kDocBookNamespace = "http://docbook.org/ns/docbook";

bool ends_name(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>'; }

// The namespace a root start tag gives its own element name, if it declares one in quotes.
std::optional<std::string_view> root_namespace(std::string_view tag) {
  std::string_view name = tag;
  while (!name.empty() && name.front() == '<') name.remove_prefix(1);
  std::size_t end = 0;
  while (end < name.size() && !ends_name(name[end])) ++end;
  name = name.substr(0, end);

  const std::size_t colon = name.find(':');
  const std::string attribute =
      colon == std::string_view::npos ? std::string("xmlns=") : "xmlns:" + std::string(name.substr(0, colon)) + "=";
  const std::size_t at = tag.find(attribute);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t quote_at = at + attribute.size();
  if (quote_at >= tag.size() || (tag[quote_at] != '"' && tag[quote_at] != '\'')) return std::nullopt;
  const std::size_t close = tag.find(tag[quote_at], quote_at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return tag.substr(quote_at + 1, close - quote_at - 1);
}

}  // namespace

std::optional<std::string_view> declaration_of(std::string_view text) {
  return utils::xml_utils::doctype_declaration(text);
}

std::optional<std::string_view> xml_vocabulary(std::string_view text) {
  if (const auto declaration = declaration_of(text)) {
    if (declaration->find("//OASIS//DTD DocBook") != std::string_view::npos) return kDocBookXml;
    if (declaration->find("//NLM//DTD JATS") != std::string_view::npos ||
        declaration->find("//NLM//DTD Journal") != std::string_view::npos)
      return kJatsXml;
  }

  // Skip the prolog (declarations, processing instructions, comments) to the root start tag.
  std::size_t at = text.find('<');
  if (at == std::string_view::npos) return std::nullopt;
  for (;;) {
    const std::string_view rest = text.substr(at);
    if (!rest.starts_with("<?") && !rest.starts_with("<!")) break;
    std::size_t past;
    if (rest.starts_with(kDoctype)) {
      const auto declaration = declaration_of(rest);
      if (!declaration) return std::nullopt;
      past = at + declaration->size() + 1;
    } else {
      const std::size_t close = text.find('>', at);
      if (close == std::string_view::npos) return std::nullopt;
      past = close + 1;
    }
    at = text.find('<', past);
    if (at == std::string_view::npos) return std::nullopt;
  }
  const std::size_t close = text.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  const auto ns = root_namespace(text.substr(at, close - at));
  if (ns && *ns == kDocBookNamespace) return kDocBookXml;
  return std::nullopt;
}

}  // namespace zembra::core::mime
