#pragma once

// Recognising the XML vocabularies that have their own extractors (DocBook and JATS) from the
// first part of a text, without parsing it: the DOCTYPE's public identifier, else the namespace
// of the root element.

#include <optional>
#include <string_view>

namespace zembra::core::mime {

inline constexpr std::string_view kDocBookXml = "application/docbook+xml";
inline constexpr std::string_view kJatsXml = "application/x-jats+xml";

// The first "<!DOCTYPE" declaration, from "<!DOCTYPE" up to (not including) the ">" that closes
// it outside any internal subset ("[...]"); nothing when there is none or it is not closed.
std::optional<std::string_view> declaration_of(std::string_view text);

// kDocBookXml, kJatsXml, or nothing.
std::optional<std::string_view> xml_vocabulary(std::string_view text);

}  // namespace zembra::core::mime
