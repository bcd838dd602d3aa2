#pragma once

// A document in the terms of the Djot markup language: blocks with their inline elements and
// nested blocks, attribute sets, images, links, footnotes, tables, plain text and the common
// metadata. An extracted document can carry one; nothing in the library fills it yet, but it is
// written and read wherever the document is.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/types/document_parts.hpp"
#include "zembra/types/metadata.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::types::djot {

enum class BlockType : std::uint8_t {
  Paragraph, Heading, Blockquote, CodeBlock, ListItem, OrderedList, BulletList, TaskList, DefinitionList,
  DefinitionTerm, DefinitionDescription, Div, Section, ThematicBreak, RawBlock, MathDisplay,
};

enum class InlineType : std::uint8_t {
  Text, Strong, Emphasis, Highlight, Subscript, Superscript, Insert, Delete, Code, Link, Image, Span, Math, RawInline,
  FootnoteRef, Symbol,
};

struct Attributes {
  std::optional<std::string> id;
  std::vector<std::string> classes;
  std::vector<std::pair<std::string, std::string>> key_values;  // in order; a key may repeat

  bool operator==(const Attributes&) const = default;
};

struct InlineElement {
  InlineType element_type = InlineType::Text;
  std::string content;
  std::optional<Attributes> attributes;
  std::optional<utils::InsertionOrderedMap<std::string, std::string>> metadata;

  bool operator==(const InlineElement&) const = default;
};

struct FormattedBlock {
  BlockType block_type = BlockType::Paragraph;
  std::optional<std::uint64_t> level;
  std::vector<InlineElement> inline_content;
  std::optional<Attributes> attributes;
  std::optional<std::string> language;
  std::optional<std::string> code;
  std::vector<FormattedBlock> children;

  bool operator==(const FormattedBlock&) const = default;
};

struct DjotImage {
  std::string src;
  std::string alt;
  std::optional<std::string> title;
  std::optional<Attributes> attributes;

  bool operator==(const DjotImage&) const = default;
};

struct DjotLink {
  std::string url;
  std::string text;
  std::optional<std::string> title;
  std::optional<Attributes> attributes;

  bool operator==(const DjotLink&) const = default;
};

struct Footnote {
  std::string label;
  std::vector<FormattedBlock> content;

  bool operator==(const Footnote&) const = default;
};

struct DjotContent {
  std::string plain_text;
  std::vector<FormattedBlock> blocks;
  Metadata metadata;
  std::vector<Table> tables;
  std::vector<DjotImage> images;
  std::vector<DjotLink> links;
  std::vector<Footnote> footnotes;
  std::vector<std::pair<std::string, Attributes>> attributes;  // labelled attribute sets; a label may repeat

  bool operator==(const DjotContent&) const = default;
};

}  // namespace zembra::types::djot

namespace zembra::types {
using djot::DjotContent;
}  // namespace zembra::types

namespace zembra::codec {

namespace dj = types::djot;

template <>
inline constexpr auto enum_table<dj::BlockType> = enumeration<dj::BlockType>(
    "BlockType", {"paragraph", "heading", "blockquote", "code_block", "list_item", "ordered_list", "bullet_list",
                  "task_list", "definition_list", "definition_term", "definition_description", "div", "section",
                  "thematic_break", "raw_block", "math_display"});

template <>
inline constexpr auto enum_table<dj::InlineType> = enumeration<dj::InlineType>(
    "InlineType", {"text", "strong", "emphasis", "highlight", "subscript", "superscript", "insert", "delete", "code",
                   "link", "image", "span", "math", "raw_inline", "footnote_ref", "symbol"});

template <>
inline constexpr auto record_table<dj::Attributes> = record<dj::Attributes>(
    "Attributes", field("id", &dj::Attributes::id).skip_if_absent(),
    field("classes", &dj::Attributes::classes).skip_if_empty().or_default_in_array(),
    field("key_values", &dj::Attributes::key_values).skip_if_empty().or_default_in_array());

template <>
inline constexpr auto record_table<dj::InlineElement> = record<dj::InlineElement>(
    "InlineElement", field("element_type", &dj::InlineElement::element_type),
    field("content", &dj::InlineElement::content),
    field("attributes", &dj::InlineElement::attributes).skip_if_absent(),
    field("metadata", &dj::InlineElement::metadata).skip_if_absent());

template <>
inline constexpr auto record_table<dj::FormattedBlock> = record<dj::FormattedBlock>(
    "FormattedBlock", field("block_type", &dj::FormattedBlock::block_type),
    field("level", &dj::FormattedBlock::level).skip_if_absent(),
    field("inline_content", &dj::FormattedBlock::inline_content),
    field("attributes", &dj::FormattedBlock::attributes).skip_if_absent(),
    field("language", &dj::FormattedBlock::language).skip_if_absent(),
    field("code", &dj::FormattedBlock::code).skip_if_absent(),
    field("children", &dj::FormattedBlock::children).skip_if_empty().or_default_in_array());

template <>
inline constexpr auto record_table<dj::DjotImage> = record<dj::DjotImage>(
    "DjotImage", field("src", &dj::DjotImage::src), field("alt", &dj::DjotImage::alt),
    field("title", &dj::DjotImage::title).skip_if_absent(),
    field("attributes", &dj::DjotImage::attributes).skip_if_absent());

template <>
inline constexpr auto record_table<dj::DjotLink> = record<dj::DjotLink>(
    "DjotLink", field("url", &dj::DjotLink::url), field("text", &dj::DjotLink::text),
    field("title", &dj::DjotLink::title).skip_if_absent(),
    field("attributes", &dj::DjotLink::attributes).skip_if_absent());

template <>
inline constexpr auto record_table<dj::Footnote> = record<dj::Footnote>(
    "Footnote", field("label", &dj::Footnote::label), field("content", &dj::Footnote::content));

template <>
inline constexpr auto record_table<dj::DjotContent> = record<dj::DjotContent>(
    "DjotContent", field("plain_text", &dj::DjotContent::plain_text), field("blocks", &dj::DjotContent::blocks),
    field("metadata", &dj::DjotContent::metadata), field("tables", &dj::DjotContent::tables),
    field("images", &dj::DjotContent::images), field("links", &dj::DjotContent::links),
    field("footnotes", &dj::DjotContent::footnotes),
    field("attributes", &dj::DjotContent::attributes).skip_if_empty().or_default_in_array());

}  // namespace zembra::codec
