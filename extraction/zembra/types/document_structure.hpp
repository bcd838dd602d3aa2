#pragma once

// The document as a flat tree of typed nodes. Every node is an element of one list and names its
// parent and children by their positions in that list (NodeIndex); links that are not parent and
// child (a footnote reference and its footnote, a caption and what it captions) lie beside the
// nodes as relationships. A node's content (NodeContent) says what the node is; its inline
// formatting lies beside its text as annotations over byte spans; a table node holds a cell grid.
//
// The records check nothing: indices may point past the node list, spans past the text or into a
// character, grid cells outside the grid. Whoever reads them bounds-checks and clamps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/result.hpp"
#include "zembra/types/bounding_box.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::types {

// The position of a node in DocumentStructure::nodes. Written as the bare number.
struct NodeIndex {
  std::uint32_t value = 0;

  auto operator<=>(const NodeIndex&) const = default;
};

enum class ContentLayer : std::uint8_t { Body, Header, Footer, Footnote };

enum class RelationshipKind : std::uint8_t {
  FootnoteReference, CitationReference, InternalLink, Caption, Label, TocEntry, CrossReference,
};

// ---- table grids ------------------------------------------------------------------------------

struct GridCell {
  std::string content;
  std::uint32_t row = 0;  // of the top-left corner, from 0
  std::uint32_t col = 0;
  std::uint32_t row_span = 1;
  std::uint32_t col_span = 1;
  bool is_header = false;
  std::optional<BoundingBox> bbox;

  bool operator==(const GridCell&) const = default;
};

// Cells are placed by their own row and column, so merged cells can span several of either.
struct TableGrid {
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  std::vector<GridCell> cells;

  bool operator==(const TableGrid&) const = default;
};

// ---- inline annotations -----------------------------------------------------------------------

struct AnnotationKind {
  struct Bold {
    bool operator==(const Bold&) const = default;
  };
  struct Italic {
    bool operator==(const Italic&) const = default;
  };
  struct Underline {
    bool operator==(const Underline&) const = default;
  };
  struct Strikethrough {
    bool operator==(const Strikethrough&) const = default;
  };
  struct Code {
    bool operator==(const Code&) const = default;
  };
  struct Subscript {
    bool operator==(const Subscript&) const = default;
  };
  struct Superscript {
    bool operator==(const Superscript&) const = default;
  };
  struct Link {
    std::string url;
    std::optional<std::string> title;
    bool operator==(const Link&) const = default;
  };
  struct Highlight {
    bool operator==(const Highlight&) const = default;
  };
  struct Color {
    std::string value;  // as the source wrote it
    bool operator==(const Color&) const = default;
  };
  struct FontSize {
    std::string value;  // as the source wrote it
    bool operator==(const FontSize&) const = default;
  };
  // A mark of the source that has no kind of its own.
  struct Custom {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const Custom&) const = default;
  };

  std::variant<Bold, Italic, Underline, Strikethrough, Code, Subscript, Superscript, Link, Highlight, Color, FontSize,
               Custom>
      kind;

  bool operator==(const AnnotationKind&) const = default;
};

// The diagnostic text of a kind: Bold, or Link { url: "https://x", title: None }.
std::string describe(const AnnotationKind& kind);

// A span of a node's UTF-8 text, in bytes from `start` up to `end`; empty unless start < end.
struct TextAnnotation {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  AnnotationKind kind;

  bool operator==(const TextAnnotation&) const = default;
};

// ---- node content -----------------------------------------------------------------------------

struct NodeContent {
  struct Title {
    std::string text;
    bool operator==(const Title&) const = default;
  };
  struct Heading {
    std::uint8_t level = 0;  // 1 is the highest
    std::string text;
    bool operator==(const Heading&) const = default;
  };
  struct Paragraph {
    std::string text;
    bool operator==(const Paragraph&) const = default;
  };
  // Its items are its child nodes.
  struct List {
    bool ordered = false;
    bool operator==(const List&) const = default;
  };
  struct ListItem {
    std::string text;
    bool operator==(const ListItem&) const = default;
  };
  struct Table {
    TableGrid grid;
    bool operator==(const Table&) const = default;
  };
  struct Image {
    std::optional<std::string> description;
    std::optional<std::uint32_t> image_index;  // position in the extracted document's images
    std::optional<std::string> src;
    bool operator==(const Image&) const = default;
  };
  struct Code {
    std::string text;
    std::optional<std::string> language;
    bool operator==(const Code&) const = default;
  };
  struct Quote {
    bool operator==(const Quote&) const = default;
  };
  struct Formula {
    std::string text;
    bool operator==(const Formula&) const = default;
  };
  struct Footnote {
    std::string text;
    bool operator==(const Footnote&) const = default;
  };
  struct Comment {
    std::string text;
    bool operator==(const Comment&) const = default;
  };
  // A section holding the nodes under a heading.
  struct Group {
    std::optional<std::string> label;
    std::optional<std::uint8_t> heading_level;
    std::optional<std::string> heading_text;
    bool operator==(const Group&) const = default;
  };
  struct PageBreak {
    bool operator==(const PageBreak&) const = default;
  };
  struct Slide {
    std::uint32_t number = 0;
    std::optional<std::string> title;
    bool operator==(const Slide&) const = default;
  };
  struct DefinitionList {
    bool operator==(const DefinitionList&) const = default;
  };
  struct DefinitionItem {
    std::string term;
    std::string definition;
    bool operator==(const DefinitionItem&) const = default;
  };
  struct Citation {
    std::string key;
    std::string text;
    bool operator==(const Citation&) const = default;
  };
  struct Admonition {
    std::string kind;  // as the source names it
    std::optional<std::string> title;
    bool operator==(const Admonition&) const = default;
  };
  struct RawBlock {
    std::string format;
    std::string content;  // verbatim
    bool operator==(const RawBlock&) const = default;
  };
  struct MetadataBlock {
    std::vector<std::pair<std::string, std::string>> entries;  // in source order
    bool operator==(const MetadataBlock&) const = default;
  };

  std::variant<Title, Heading, Paragraph, List, ListItem, Table, Image, Code, Quote, Formula, Footnote, Comment, Group,
               PageBreak, Slide, DefinitionList, DefinitionItem, Citation, Admonition, RawBlock, MetadataBlock>
      kind;

  // The kind's tag text: "paragraph", "list_item", ...
  std::string_view type_name() const;

  bool operator==(const NodeContent&) const = default;
};

// ---- the tree ---------------------------------------------------------------------------------

struct DocumentNode {
  std::string id;  // the structure builders write "node-" and hexadecimal digits
  NodeContent content;
  std::optional<NodeIndex> parent;  // absent for a top-level node
  std::vector<NodeIndex> children;  // in document order
  ContentLayer content_layer = ContentLayer::Body;
  std::optional<std::uint32_t> page;
  std::optional<std::uint32_t> page_end;
  std::optional<BoundingBox> bbox;
  std::vector<TextAnnotation> annotations;  // over the content's text
  std::optional<utils::InsertionOrderedMap<std::string, std::string>> attributes;

  bool operator==(const DocumentNode&) const = default;
};

struct DocumentRelationship {
  NodeIndex source;
  NodeIndex target;
  RelationshipKind kind = RelationshipKind::FootnoteReference;

  bool operator==(const DocumentRelationship&) const = default;
};

struct DocumentStructure {
  std::vector<DocumentNode> nodes;  // a node's position here is its NodeIndex
  std::optional<std::string> source_format;  // "html", "pptx", "epub", ...
  std::vector<DocumentRelationship> relationships;
  std::vector<std::string> node_types;  // see finalize_node_types

  bool operator==(const DocumentStructure&) const = default;
};

// Replaces `node_types` with the distinct type names of the nodes, in byte order. Producers call
// it once the last node is in place; the list goes stale when nodes change afterwards.
void finalize_node_types(DocumentStructure& structure);

}  // namespace zembra::types

namespace zembra::codec {

template <class T>
struct ValueCodec;

template <>
inline constexpr auto enum_table<types::ContentLayer> =
    enumeration<types::ContentLayer>("ContentLayer", {"body", "header", "footer", "footnote"});

template <>
inline constexpr auto enum_table<types::RelationshipKind> = enumeration<types::RelationshipKind>(
    "RelationshipKind", {"footnote_reference", "citation_reference", "internal_link", "caption", "label", "toc_entry",
                         "cross_reference"});

// A node index is a bare u32 wherever it stands. Only a byte of a bin read as a sequence is refused
// as one, with its own text.
template <>
struct ValueCodec<types::NodeIndex> {
  template <class Writer>
  static void write(Writer& writer, const types::NodeIndex& index) {
    writer.unsigned_integer(index.value);
  }
  template <class Source, class Head>
  static Status read(Source& source, const Head& head, types::NodeIndex& out) {
    using U32 = std::conditional_t<sizeof(Source) != 0, std::uint32_t, void>;  // resolved where values are read
    if (head.byte_element) return type_error(source, head, "tuple struct NodeIndex");
    return ValueCodec<U32>::read(source, head, out.value);
  }
};

inline std::uint32_t one_cell() { return 1; }

template <>
inline constexpr auto record_table<types::GridCell> = record<types::GridCell>(
    "GridCell", field("content", &types::GridCell::content), field("row", &types::GridCell::row),
    field("col", &types::GridCell::col),
    field("row_span", &types::GridCell::row_span).or_default(&one_cell).or_default_in_array(),
    field("col_span", &types::GridCell::col_span).or_default(&one_cell).or_default_in_array(),
    field("is_header", &types::GridCell::is_header).or_default_in_array(),
    field("bbox", &types::GridCell::bbox).skip_if_absent());

template <>
inline constexpr auto record_table<types::TableGrid> = record<types::TableGrid>(
    "TableGrid", field("rows", &types::TableGrid::rows), field("cols", &types::TableGrid::cols),
    field("cells", &types::TableGrid::cells));

// Annotation kinds.
#define ZEMBRA_EMPTY_VARIANT(Union, Kind) \
  template <>                             \
  inline constexpr auto record_table<types::Union::Kind> = record<types::Union::Kind>(#Union "::" #Kind).variant()

ZEMBRA_EMPTY_VARIANT(AnnotationKind, Bold);
ZEMBRA_EMPTY_VARIANT(AnnotationKind, Italic);
ZEMBRA_EMPTY_VARIANT(AnnotationKind, Underline);
ZEMBRA_EMPTY_VARIANT(AnnotationKind, Strikethrough);
ZEMBRA_EMPTY_VARIANT(AnnotationKind, Code);
ZEMBRA_EMPTY_VARIANT(AnnotationKind, Subscript);
ZEMBRA_EMPTY_VARIANT(AnnotationKind, Superscript);
ZEMBRA_EMPTY_VARIANT(AnnotationKind, Highlight);

template <>
inline constexpr auto record_table<types::AnnotationKind::Link> =
    record<types::AnnotationKind::Link>("AnnotationKind::Link", field("url", &types::AnnotationKind::Link::url),
                                        field("title", &types::AnnotationKind::Link::title).skip_if_absent())
        .variant();

template <>
inline constexpr auto record_table<types::AnnotationKind::Color> =
    record<types::AnnotationKind::Color>("AnnotationKind::Color", field("value", &types::AnnotationKind::Color::value))
        .variant();

template <>
inline constexpr auto record_table<types::AnnotationKind::FontSize> =
    record<types::AnnotationKind::FontSize>("AnnotationKind::FontSize",
                                            field("value", &types::AnnotationKind::FontSize::value))
        .variant();

template <>
inline constexpr auto record_table<types::AnnotationKind::Custom> =
    record<types::AnnotationKind::Custom>("AnnotationKind::Custom", field("name", &types::AnnotationKind::Custom::name),
                                          field("value", &types::AnnotationKind::Custom::value).skip_if_absent())
        .variant();

template <>
inline constexpr auto union_table<types::AnnotationKind> =
    tagged_union("AnnotationKind", "annotation_type", &types::AnnotationKind::kind,
                 {"bold", "italic", "underline", "strikethrough", "code", "subscript", "superscript", "link",
                  "highlight", "color", "font_size", "custom"});

template <>
inline constexpr auto record_table<types::TextAnnotation> = record<types::TextAnnotation>(
    "TextAnnotation", field("start", &types::TextAnnotation::start), field("end", &types::TextAnnotation::end),
    field("kind", &types::TextAnnotation::kind));

// Node content kinds.
using NC = types::NodeContent;

ZEMBRA_EMPTY_VARIANT(NodeContent, Quote);
ZEMBRA_EMPTY_VARIANT(NodeContent, PageBreak);
ZEMBRA_EMPTY_VARIANT(NodeContent, DefinitionList);
#undef ZEMBRA_EMPTY_VARIANT

template <>
inline constexpr auto record_table<NC::Title> = record<NC::Title>("NodeContent::Title", field("text", &NC::Title::text)).variant();
template <>
inline constexpr auto record_table<NC::Heading> =
    record<NC::Heading>("NodeContent::Heading", field("level", &NC::Heading::level), field("text", &NC::Heading::text))
        .variant();
template <>
inline constexpr auto record_table<NC::Paragraph> =
    record<NC::Paragraph>("NodeContent::Paragraph", field("text", &NC::Paragraph::text)).variant();
template <>
inline constexpr auto record_table<NC::List> =
    record<NC::List>("NodeContent::List", field("ordered", &NC::List::ordered)).variant();
template <>
inline constexpr auto record_table<NC::ListItem> =
    record<NC::ListItem>("NodeContent::ListItem", field("text", &NC::ListItem::text)).variant();
template <>
inline constexpr auto record_table<NC::Table> =
    record<NC::Table>("NodeContent::Table", field("grid", &NC::Table::grid)).variant();
template <>
inline constexpr auto record_table<NC::Image> =
    record<NC::Image>("NodeContent::Image", field("description", &NC::Image::description).skip_if_absent(),
                      field("image_index", &NC::Image::image_index).skip_if_absent(),
                      field("src", &NC::Image::src).skip_if_absent())
        .variant();
template <>
inline constexpr auto record_table<NC::Code> =
    record<NC::Code>("NodeContent::Code", field("text", &NC::Code::text),
                     field("language", &NC::Code::language).skip_if_absent())
        .variant();
template <>
inline constexpr auto record_table<NC::Formula> =
    record<NC::Formula>("NodeContent::Formula", field("text", &NC::Formula::text)).variant();
template <>
inline constexpr auto record_table<NC::Footnote> =
    record<NC::Footnote>("NodeContent::Footnote", field("text", &NC::Footnote::text)).variant();
template <>
inline constexpr auto record_table<NC::Comment> =
    record<NC::Comment>("NodeContent::Comment", field("text", &NC::Comment::text)).variant();
template <>
inline constexpr auto record_table<NC::Group> =
    record<NC::Group>("NodeContent::Group", field("label", &NC::Group::label).skip_if_absent(),
                      field("heading_level", &NC::Group::heading_level).skip_if_absent(),
                      field("heading_text", &NC::Group::heading_text).skip_if_absent())
        .variant();
template <>
inline constexpr auto record_table<NC::Slide> =
    record<NC::Slide>("NodeContent::Slide", field("number", &NC::Slide::number),
                      field("title", &NC::Slide::title).skip_if_absent())
        .variant();
template <>
inline constexpr auto record_table<NC::DefinitionItem> =
    record<NC::DefinitionItem>("NodeContent::DefinitionItem", field("term", &NC::DefinitionItem::term),
                               field("definition", &NC::DefinitionItem::definition))
        .variant();
template <>
inline constexpr auto record_table<NC::Citation> =
    record<NC::Citation>("NodeContent::Citation", field("key", &NC::Citation::key), field("text", &NC::Citation::text))
        .variant();
template <>
inline constexpr auto record_table<NC::Admonition> =
    record<NC::Admonition>("NodeContent::Admonition", field("kind", &NC::Admonition::kind),
                           field("title", &NC::Admonition::title).skip_if_absent())
        .variant();
template <>
inline constexpr auto record_table<NC::RawBlock> =
    record<NC::RawBlock>("NodeContent::RawBlock", field("format", &NC::RawBlock::format),
                         field("content", &NC::RawBlock::content))
        .variant();
template <>
inline constexpr auto record_table<NC::MetadataBlock> =
    record<NC::MetadataBlock>("NodeContent::MetadataBlock", field("entries", &NC::MetadataBlock::entries)).variant();

inline constexpr std::string_view kNodeTypeNames[] = {
    "title", "heading", "paragraph", "list", "list_item", "table", "image", "code", "quote", "formula", "footnote",
    "comment", "group", "page_break", "slide", "definition_list", "definition_item", "citation", "admonition",
    "raw_block", "metadata_block"};

template <>
inline constexpr auto union_table<types::NodeContent> =
    tagged_union("NodeContent", "node_type", &types::NodeContent::kind, kNodeTypeNames);

// The tree.
template <>
inline constexpr auto record_table<types::DocumentNode> = record<types::DocumentNode>(
    "DocumentNode", field("id", &types::DocumentNode::id).or_default_in_array(),
    field("content", &types::DocumentNode::content), field("parent", &types::DocumentNode::parent).skip_if_absent(),
    field("children", &types::DocumentNode::children).skip_if_empty().or_default_in_array(),
    field("content_layer", &types::DocumentNode::content_layer).or_default_in_array(),
    field("page", &types::DocumentNode::page).skip_if_absent(),
    field("page_end", &types::DocumentNode::page_end).skip_if_absent(),
    field("bbox", &types::DocumentNode::bbox).skip_if_absent(),
    field("annotations", &types::DocumentNode::annotations).skip_if_empty().or_default_in_array(),
    field("attributes", &types::DocumentNode::attributes).skip_if_absent());

template <>
inline constexpr auto record_table<types::DocumentRelationship> = record<types::DocumentRelationship>(
    "DocumentRelationship", field("source", &types::DocumentRelationship::source),
    field("target", &types::DocumentRelationship::target), field("kind", &types::DocumentRelationship::kind));

template <>
inline constexpr auto record_table<types::DocumentStructure> = record<types::DocumentStructure>(
    "DocumentStructure", field("nodes", &types::DocumentStructure::nodes),
    field("source_format", &types::DocumentStructure::source_format).skip_if_absent(),
    field("relationships", &types::DocumentStructure::relationships).skip_if_empty().or_default_in_array(),
    field("node_types", &types::DocumentStructure::node_types).skip_if_empty().or_default_in_array());

}  // namespace zembra::codec
