#pragma once

// The records an extracted document carries beside its text: tracked revisions, redaction reports,
// named entities, PDF annotations and form fields, QR codes, page classifications, summaries and
// translations. They are plain values; nothing here validates offsets or reconciles counts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "zembra/codec/error.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/codec/value.hpp"
#include "zembra/result.hpp"
#include "zembra/types/bounding_box.hpp"
#include "zembra/types/categories.hpp"

namespace zembra::types {

// ---- tracked revisions ------------------------------------------------------------------------

namespace revisions {

enum class RevisionKind : std::uint8_t { Insertion, Deletion, FormatChange, Comment };

// Where a change is. Numbers count as their producer does (paragraphs from zero).
struct RevisionAnchor {
  struct Paragraph {
    std::uint64_t index;
    bool operator==(const Paragraph&) const = default;
  };
  struct TableCell {
    std::uint64_t row = 0;
    std::uint64_t col = 0;
    std::uint64_t table_index = 0;
    bool operator==(const TableCell&) const = default;
  };
  struct Page {
    std::uint64_t index = 0;
    bool operator==(const Page&) const = default;
  };
  struct Slide {
    std::uint64_t index = 0;
    bool operator==(const Slide&) const = default;
  };
  struct Sheet {
    std::uint64_t index = 0;
    std::optional<std::string> name;
    bool operator==(const Sheet&) const = default;
  };

  std::variant<Paragraph, TableCell, Page, Slide, Sheet> place;

  bool operator==(const RevisionAnchor&) const = default;
};

// One changed line or run of text, with how it changed.
struct DiffLine {
  enum class Kind : std::uint8_t { Context, Added, Removed };
  static constexpr std::string_view kNames[] = {"context", "added", "removed"};

  Kind kind = Kind::Context;
  std::string text;

  bool operator==(const DiffLine&) const = default;
};

struct CellChange {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  std::string from;
  std::string to;

  bool operator==(const CellChange&) const = default;
};

struct PropertyChange {
  std::string name;
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool operator==(const PropertyChange&) const = default;
};

struct RevisionDelta {
  std::vector<DiffLine> content;
  std::vector<CellChange> table_changes;
  std::vector<PropertyChange> property_changes;

  bool operator==(const RevisionDelta&) const = default;
};

struct DocumentRevision {
  std::string revision_id;
  std::optional<std::string> author;
  std::optional<std::string> timestamp;  // as the source writes it
  RevisionKind kind = RevisionKind::Insertion;
  std::optional<RevisionAnchor> anchor;
  RevisionDelta delta;

  bool operator==(const DocumentRevision&) const = default;
};

}  // namespace revisions

namespace redaction {

struct RedactionFinding {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  PiiCategory category;
  RedactionStrategy strategy = RedactionStrategy::Mask;
  std::string replacement_token;

  bool operator==(const RedactionFinding&) const = default;
};

struct RedactionReport {
  std::vector<RedactionFinding> findings;
  std::uint32_t total_redacted = 0;  // as the producer reports it

  bool operator==(const RedactionReport&) const = default;
};

}  // namespace redaction

namespace entities {

struct Entity {
  EntityCategory category;
  std::string text;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::optional<float> confidence;

  bool operator==(const Entity&) const = default;
};

}  // namespace entities

// ---- PDF annotations and form fields ----------------------------------------------------------

namespace pdf {

enum class PdfAnnotationType : std::uint8_t {
  Text, Highlight, Link, Stamp, Underline, StrikeOut, Squiggly, Ink, Square, Circle, Polygon, PolyLine, Line, Caret,
  FileAttachment, Sound, Movie, Other,
};

struct PdfAnnotation {
  PdfAnnotationType annotation_type = PdfAnnotationType::Text;
  std::optional<std::string> content;
  std::uint32_t page_number = 0;
  std::optional<BoundingBox> bounding_box;
  std::optional<std::string> author;
  std::optional<std::string> modified;
  std::optional<std::string> color;
  std::optional<std::string> subject;
  std::optional<std::vector<BoundingBox>> quad_points;
  std::optional<std::string> marked_text;

  bool operator==(const PdfAnnotation&) const = default;
};

enum class FormFieldType : std::uint8_t { Text, Checkbox, Radio, Choice, Signature, Button, Unknown };

struct PdfFormField {
  std::string name;
  std::string full_name;
  FormFieldType field_type = FormFieldType::Text;
  std::optional<std::string> value;
  std::optional<std::string> default_value;
  std::uint32_t flags = 0;
  std::optional<std::uint32_t> page;
  std::optional<BoundingBox> bbox;
  std::optional<std::uint32_t> max_length;
  std::optional<std::string> tooltip;

  bool operator==(const PdfFormField&) const = default;
};

}  // namespace pdf

// ---- QR codes, classifications, summaries, translations ---------------------------------------

namespace qr {

struct QrBoundingBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const QrBoundingBox&) const = default;
};

struct QrCode {
  std::string payload;
  std::optional<float> confidence;
  std::optional<QrBoundingBox> bbox;

  bool operator==(const QrCode&) const = default;
};

}  // namespace qr

namespace classification {

struct ClassificationLabel {
  std::string label;
  std::optional<float> confidence;

  bool operator==(const ClassificationLabel&) const = default;
};

struct PageClassification {
  std::uint32_t page_number = 0;
  std::vector<ClassificationLabel> labels;

  bool operator==(const PageClassification&) const = default;
};

}  // namespace classification

namespace summary {

struct DocumentSummary {
  std::string text;
  SummaryStrategy strategy = SummaryStrategy::Extractive;
  std::optional<std::uint32_t> token_count;

  bool operator==(const DocumentSummary&) const = default;
};

}  // namespace summary

namespace translation {

struct Translation {
  std::string target_lang;
  std::optional<std::string> source_lang;
  std::string content;
  std::optional<std::string> formatted_content;

  bool operator==(const Translation&) const = default;
};

}  // namespace translation

using classification::ClassificationLabel;
using classification::PageClassification;
using entities::Entity;
using pdf::PdfAnnotation;
using pdf::PdfFormField;
using qr::QrCode;
using redaction::RedactionReport;
using revisions::DocumentRevision;
using summary::DocumentSummary;
using translation::Translation;

}  // namespace zembra::types

namespace zembra::codec {

template <class T>
struct ValueCodec;

// ---- DiffLine: {"kind": name, "text": text}, or [kind, text] ---------------------------------

template <>
struct ValueCodec<types::revisions::DiffLine> {
  using Line = types::revisions::DiffLine;
  static constexpr std::string_view kExpecting = "adjacently tagged enum DiffLine";

  template <class Writer>
  static void write(Writer& writer, const Line& line) {
    if (writer.keyed()) {
      writer.begin_map(2);
      writer.key("kind");
      writer.string(Line::kNames[static_cast<std::size_t>(line.kind)]);
      writer.key("text");
      writer.string(line.text);
      writer.end_map();
    } else {
      writer.begin_array(2);
      writer.string(Line::kNames[static_cast<std::size_t>(line.kind)]);
      writer.string(line.text);
      writer.end_array();
    }
  }

  template <class Source, class Head>
  static Status read(Source& source, const Head& head, Line& out) {
    constexpr bool json = Source::kJson;
    if (head.kind == ValueKind::Map) return read_map<json>(source, out);
    if (head.kind == ValueKind::Array) {
      if (!ZEMBRA_TRY(source.next_element()))
        return source.error(CodecErrorKind::InvalidLength, invalid_length_text(0, kExpecting));
      ZEMBRA_TRY_VOID(read_kind<json>(source, ZEMBRA_TRY(source.next_value()), out));
      if (!ZEMBRA_TRY(source.next_element()))
        return source.error(CodecErrorKind::InvalidLength, invalid_length_text(1, kExpecting));
      out.text.assign(ZEMBRA_TRY(read_text(source, ZEMBRA_TRY(source.next_value()))));
      if (ZEMBRA_TRY(source.next_element())) return source.too_many_elements(head, 2, kExpecting);
      return {};
    }
    if constexpr (Source::kBinAsRecordArray) {
      if (head.kind == ValueKind::Bin) {
        // Read as a sequence of its bytes: the second can never be the text.
        if (head.text.size() < 2)
          return source.error(CodecErrorKind::InvalidLength, invalid_length_text(head.text.size(), kExpecting));
        Head first = head;
        first.kind = ValueKind::UInt;
        first.uint = static_cast<std::uint8_t>(head.text[0]);
        first.form = first.uint <= 0x7F ? IntForm::FixInt : IntForm::U8;
        ZEMBRA_TRY_VOID(read_kind<json>(source, first, out));
        first.uint = static_cast<std::uint8_t>(head.text[1]);
        return type_error(source, first, "a string");
      }
    }
    return type_error(source, head, kExpecting);
  }

 private:
  template <bool kJson, class Source, class Head>
  static Status read_kind(Source& source, const Head& head, Line& out) {
    const std::array<std::string_view, 3> names{Line::kNames[0], Line::kNames[1], Line::kNames[2]};
    std::size_t index = 0;
    if (head.kind == ValueKind::Map) {
      Head key;
      if (!ZEMBRA_TRY(source.next_key(key)))
        return source.error(CodecErrorKind::InvalidValue, invalid_value_text("map", "map with a single key"));
      index = ZEMBRA_TRY(variant_identifier(source, key, names, !kJson));
      const Head value = ZEMBRA_TRY(source.next_value());
      if (value.kind != ValueKind::Null) return type_error(source, value, "unit variant");
      if (ZEMBRA_TRY(source.next_key(key)))
        return source.error(CodecErrorKind::InvalidValue, invalid_value_text("map", "map with a single key"));
    } else {
      index = ZEMBRA_TRY(variant_identifier(source, head, names, !kJson));
    }
    out.kind = static_cast<Line::Kind>(index);
    return {};
  }

  template <bool kJson, class Source>
  static Status read_map(Source& source, Line& out) {
    bool have_kind = false;
    bool have_text = false;
    Head key;
    while (ZEMBRA_TRY(source.next_key(key))) {
      int field = -1;
      if (key.kind == ValueKind::Str || key.kind == ValueKind::Bin) {
        if (key.text == "kind") field = 0;
        if (key.text == "text") field = 1;
      } else if (key.kind == ValueKind::UInt && !kJson) {
        if (key.uint < 2) field = static_cast<int>(key.uint);
      } else {
        return type_error(source, key, "field identifier");
      }
      if (field < 0) {
        ZEMBRA_TRY_VOID(skip_value(source));
        continue;
      }
      bool& seen = field == 0 ? have_kind : have_text;
      if (seen) return source.error(CodecErrorKind::DuplicateField, duplicate_field_text(field == 0 ? "kind" : "text"));
      seen = true;
      const Head value = ZEMBRA_TRY(source.next_value());
      if (field == 0)
        ZEMBRA_TRY_VOID(read_kind<kJson>(source, value, out));
      else
        out.text.assign(ZEMBRA_TRY(read_text(source, value)));
    }
    if (!have_kind) return source.error(CodecErrorKind::MissingField, missing_field_text("kind"));
    if (!have_text) return source.error(CodecErrorKind::MissingField, missing_field_text("text"));
    return {};
  }
};

// ---- tables -----------------------------------------------------------------------------------

namespace rv = types::revisions;

template <>
inline constexpr auto enum_table<rv::RevisionKind> =
    enumeration<rv::RevisionKind>("RevisionKind", {"insertion", "deletion", "format_change", "comment"});

template <>
inline constexpr auto record_table<rv::RevisionAnchor::Paragraph> =
    record<rv::RevisionAnchor::Paragraph>("RevisionAnchor::Paragraph", field("index", &rv::RevisionAnchor::Paragraph::index))
        .variant();
template <>
inline constexpr auto record_table<rv::RevisionAnchor::TableCell> =
    record<rv::RevisionAnchor::TableCell>("RevisionAnchor::TableCell", field("row", &rv::RevisionAnchor::TableCell::row),
                                          field("col", &rv::RevisionAnchor::TableCell::col),
                                          field("table_index", &rv::RevisionAnchor::TableCell::table_index))
        .variant();
template <>
inline constexpr auto record_table<rv::RevisionAnchor::Page> =
    record<rv::RevisionAnchor::Page>("RevisionAnchor::Page", field("index", &rv::RevisionAnchor::Page::index)).variant();
template <>
inline constexpr auto record_table<rv::RevisionAnchor::Slide> =
    record<rv::RevisionAnchor::Slide>("RevisionAnchor::Slide", field("index", &rv::RevisionAnchor::Slide::index)).variant();
template <>
inline constexpr auto record_table<rv::RevisionAnchor::Sheet> =
    record<rv::RevisionAnchor::Sheet>("RevisionAnchor::Sheet", field("index", &rv::RevisionAnchor::Sheet::index),
                                      field("name", &rv::RevisionAnchor::Sheet::name))
        .variant();
template <>
inline constexpr auto union_table<rv::RevisionAnchor> = tagged_union(
    "RevisionAnchor", "type", &rv::RevisionAnchor::place, {"paragraph", "table_cell", "page", "slide", "sheet"});

template <>
inline constexpr auto record_table<rv::CellChange> = record<rv::CellChange>(
    "CellChange", field("row", &rv::CellChange::row), field("col", &rv::CellChange::col),
    field("from", &rv::CellChange::from), field("to", &rv::CellChange::to));

template <>
inline constexpr auto record_table<rv::PropertyChange> = record<rv::PropertyChange>(
    "PropertyChange", field("name", &rv::PropertyChange::name), field("from", &rv::PropertyChange::from),
    field("to", &rv::PropertyChange::to));

template <>
inline constexpr auto record_table<rv::RevisionDelta> = record<rv::RevisionDelta>(
    "RevisionDelta", field("content", &rv::RevisionDelta::content),
    field("table_changes", &rv::RevisionDelta::table_changes),
    field("property_changes", &rv::RevisionDelta::property_changes).or_default_in_array());

template <>
inline constexpr auto record_table<rv::DocumentRevision> = record<rv::DocumentRevision>(
    "DocumentRevision", field("revision_id", &rv::DocumentRevision::revision_id),
    field("author", &rv::DocumentRevision::author), field("timestamp", &rv::DocumentRevision::timestamp),
    field("kind", &rv::DocumentRevision::kind), field("anchor", &rv::DocumentRevision::anchor),
    field("delta", &rv::DocumentRevision::delta));

namespace rd = types::redaction;

template <>
inline constexpr auto record_table<rd::RedactionFinding> = record<rd::RedactionFinding>(
    "RedactionFinding", field("start", &rd::RedactionFinding::start), field("end", &rd::RedactionFinding::end),
    field("category", &rd::RedactionFinding::category), field("strategy", &rd::RedactionFinding::strategy),
    field("replacement_token", &rd::RedactionFinding::replacement_token));

template <>
inline constexpr auto record_table<rd::RedactionReport> = record<rd::RedactionReport>(
    "RedactionReport", field("findings", &rd::RedactionReport::findings),
    field("total_redacted", &rd::RedactionReport::total_redacted));

template <>
inline constexpr auto record_table<types::entities::Entity> = record<types::entities::Entity>(
    "Entity", field("category", &types::entities::Entity::category), field("text", &types::entities::Entity::text),
    field("start", &types::entities::Entity::start), field("end", &types::entities::Entity::end),
    field("confidence", &types::entities::Entity::confidence).skip_if_absent());

namespace pd = types::pdf;

template <>
inline constexpr auto enum_table<pd::PdfAnnotationType> = enumeration<pd::PdfAnnotationType>(
    "PdfAnnotationType", {"text", "highlight", "link", "stamp", "underline", "strike_out", "squiggly", "ink", "square",
                          "circle", "polygon", "poly_line", "line", "caret", "file_attachment", "sound", "movie",
                          "other"});

template <>
inline constexpr auto record_table<pd::PdfAnnotation> = record<pd::PdfAnnotation>(
    "PdfAnnotation", field("annotation_type", &pd::PdfAnnotation::annotation_type),
    field("content", &pd::PdfAnnotation::content).skip_if_absent(),
    field("page_number", &pd::PdfAnnotation::page_number),
    field("bounding_box", &pd::PdfAnnotation::bounding_box).skip_if_absent(),
    field("author", &pd::PdfAnnotation::author).skip_if_absent().or_default_in_array(),
    field("modified", &pd::PdfAnnotation::modified).skip_if_absent().or_default_in_array(),
    field("color", &pd::PdfAnnotation::color).skip_if_absent().or_default_in_array(),
    field("subject", &pd::PdfAnnotation::subject).skip_if_absent().or_default_in_array(),
    field("quad_points", &pd::PdfAnnotation::quad_points).skip_if_absent().or_default_in_array(),
    field("marked_text", &pd::PdfAnnotation::marked_text).skip_if_absent().or_default_in_array());

template <>
inline constexpr auto enum_table<pd::FormFieldType> = enumeration<pd::FormFieldType>(
    "FormFieldType", {"text", "checkbox", "radio", "choice", "signature", "button", "unknown"});

template <>
inline constexpr auto record_table<pd::PdfFormField> = record<pd::PdfFormField>(
    "PdfFormField", field("name", &pd::PdfFormField::name), field("full_name", &pd::PdfFormField::full_name),
    field("field_type", &pd::PdfFormField::field_type),
    field("value", &pd::PdfFormField::value).skip_if_absent().or_default_in_array(),
    field("default_value", &pd::PdfFormField::default_value).skip_if_absent().or_default_in_array(),
    field("flags", &pd::PdfFormField::flags).or_default_in_array(),
    field("page", &pd::PdfFormField::page).skip_if_absent().or_default_in_array(),
    field("bbox", &pd::PdfFormField::bbox).skip_if_absent().or_default_in_array(),
    field("max_length", &pd::PdfFormField::max_length).skip_if_absent().or_default_in_array(),
    field("tooltip", &pd::PdfFormField::tooltip).skip_if_absent().or_default_in_array());

template <>
inline constexpr auto record_table<types::qr::QrBoundingBox> = record<types::qr::QrBoundingBox>(
    "QrBoundingBox", field("x", &types::qr::QrBoundingBox::x), field("y", &types::qr::QrBoundingBox::y),
    field("width", &types::qr::QrBoundingBox::width), field("height", &types::qr::QrBoundingBox::height));

template <>
inline constexpr auto record_table<types::qr::QrCode> = record<types::qr::QrCode>(
    "QrCode", field("payload", &types::qr::QrCode::payload),
    field("confidence", &types::qr::QrCode::confidence).skip_if_absent(),
    field("bbox", &types::qr::QrCode::bbox).skip_if_absent());

namespace cl = types::classification;

template <>
inline constexpr auto record_table<cl::ClassificationLabel> = record<cl::ClassificationLabel>(
    "ClassificationLabel", field("label", &cl::ClassificationLabel::label),
    field("confidence", &cl::ClassificationLabel::confidence).skip_if_absent());

template <>
inline constexpr auto record_table<cl::PageClassification> = record<cl::PageClassification>(
    "PageClassification", field("page_number", &cl::PageClassification::page_number),
    field("labels", &cl::PageClassification::labels));

template <>
inline constexpr auto record_table<types::summary::DocumentSummary> = record<types::summary::DocumentSummary>(
    "DocumentSummary", field("text", &types::summary::DocumentSummary::text),
    field("strategy", &types::summary::DocumentSummary::strategy),
    field("token_count", &types::summary::DocumentSummary::token_count).skip_if_absent());

template <>
inline constexpr auto record_table<types::translation::Translation> = record<types::translation::Translation>(
    "Translation", field("target_lang", &types::translation::Translation::target_lang),
    field("source_lang", &types::translation::Translation::source_lang).skip_if_absent(),
    field("content", &types::translation::Translation::content),
    field("formatted_content", &types::translation::Translation::formatted_content).skip_if_absent());

}  // namespace zembra::codec
