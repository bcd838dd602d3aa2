#pragma once

// The document properties of office packages: the core properties ("docProps/core.xml"), the
// extended properties of word-processing, presentation and workbook packages
// ("docProps/app.xml"), the custom properties ("docProps/custom.xml") and the OpenDocument meta
// data ("meta.xml"), with the small toolkit they share: one package entry read as text under a
// size bound, parsed as an XML tree (DOCTYPE refused, so nothing can expand), and lookups of an
// element's text, integer or flag by local name.
//
// A reader gives the default record when its entry is missing or cannot be opened, and a
// Parsing error "Failed to read <label>: ..." or "Failed to parse <label>: ..." when the entry is
// not UTF-8 or not well-formed XML. Limits of the extraction (the inflated total, iterations,
// cancellation) keep their own errors. A record is complete or not returned at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/cancellation.hpp"
#include "zembra/codec/json_value.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/result.hpp"
#include "zembra/utils/ordered_map.hpp"
#include "zembra/xml/tree.hpp"
#include "zembra/zip/archive.hpp"

namespace zembra::extraction::office_metadata {

struct CoreProperties {
  std::optional<std::string> title;
  std::optional<std::string> subject;
  std::optional<std::string> creator;
  std::optional<std::string> keywords;
  std::optional<std::string> description;
  std::optional<std::string> last_modified_by;
  std::optional<std::string> revision;
  std::optional<std::string> created;
  std::optional<std::string> modified;
  std::optional<std::string> category;
  std::optional<std::string> content_status;
  std::optional<std::string> language;
  std::optional<std::string> identifier;
  std::optional<std::string> version;
  std::optional<std::string> last_printed;

  bool operator==(const CoreProperties&) const = default;
};

struct DocxAppProperties {
  std::optional<std::string> application;
  std::optional<std::string> app_version;
  std::optional<std::string> template_;  // "template"
  std::optional<std::int32_t> total_time;
  std::optional<std::int32_t> pages;
  std::optional<std::int32_t> words;
  std::optional<std::int32_t> characters;
  std::optional<std::int32_t> characters_with_spaces;
  std::optional<std::int32_t> lines;
  std::optional<std::int32_t> paragraphs;
  std::optional<std::string> company;
  std::optional<std::int32_t> doc_security;
  std::optional<bool> scale_crop;
  std::optional<bool> links_up_to_date;
  std::optional<bool> shared_doc;
  std::optional<bool> hyperlinks_changed;

  bool operator==(const DocxAppProperties&) const = default;
};

struct PptxAppProperties {
  std::vector<std::string> slide_titles;
  std::optional<std::string> application;
  std::optional<std::string> app_version;
  std::optional<std::string> company;
  std::optional<std::string> presentation_format;
  std::optional<std::int32_t> total_time;
  std::optional<std::int32_t> doc_security;
  std::optional<std::int32_t> slides;
  std::optional<std::int32_t> notes;
  std::optional<std::int32_t> hidden_slides;
  std::optional<std::int32_t> mm_clips;
  std::optional<bool> scale_crop;
  std::optional<bool> links_up_to_date;
  std::optional<bool> shared_doc;
  std::optional<bool> hyperlinks_changed;

  bool operator==(const PptxAppProperties&) const = default;
};

struct XlsxAppProperties {
  std::vector<std::string> worksheet_names;
  std::optional<std::string> application;
  std::optional<std::string> app_version;
  std::optional<std::string> company;
  std::optional<std::int32_t> doc_security;
  std::optional<bool> scale_crop;
  std::optional<bool> links_up_to_date;
  std::optional<bool> shared_doc;
  std::optional<bool> hyperlinks_changed;

  bool operator==(const XlsxAppProperties&) const = default;
};

struct OdtProperties {
  std::optional<std::string> title;
  std::optional<std::string> subject;
  std::optional<std::string> creator;
  std::optional<std::string> initial_creator;
  std::optional<std::string> keywords;
  std::optional<std::string> description;
  std::optional<std::string> date;
  std::optional<std::string> creation_date;
  std::optional<std::string> language;
  std::optional<std::string> generator;
  std::optional<std::string> editing_duration;
  std::optional<std::string> editing_cycles;
  std::optional<std::int32_t> page_count;
  std::optional<std::int32_t> word_count;
  std::optional<std::int32_t> character_count;
  std::optional<std::int32_t> paragraph_count;
  std::optional<std::int32_t> table_count;
  std::optional<std::int32_t> image_count;

  bool operator==(const OdtProperties&) const = default;
};

// Property name to typed value, in the order the part lists them (a repeated name keeps its
// first place and its last value).
using CustomProperties = utils::InsertionOrderedMap<std::string, codec::JsonValue>;

// An opened package and the budgets its reads are charged to.
struct Package {
  const zip::Archive& archive;
  zip::InflationBudget& inflated;
  IterationBudget& budget;
};

inline constexpr std::uint64_t kMaxPropertyPartBytes = 104'857'600;

Result<CoreProperties> extract_core_properties(const Package& package);
Result<DocxAppProperties> extract_docx_app_properties(const Package& package);
Result<PptxAppProperties> extract_pptx_app_properties(const Package& package);
Result<XlsxAppProperties> extract_xlsx_app_properties(const Package& package);
Result<CustomProperties> extract_custom_properties(const Package& package);
Result<OdtProperties> extract_odt_properties(const Package& package);

// The entry's text, its first 104,857,600 bytes at most; nothing when the entry is missing or
// cannot be opened. `label` names the part in messages ("core.xml").
Result<std::optional<std::string>> read_zip_entry_to_string(const Package& package, std::string_view name,
                                                             std::string_view label);

// The titles of parts filed under the first heading whose lower-cased name contains `needle`
// (given in lower case); every non-empty title when the part has no usable heading pairs.
std::vector<std::string> titles_for_heading(xml::Node root, std::string_view needle);

// The typed value of one custom property element, or nothing.
std::optional<codec::JsonValue> extract_vt_value(xml::Node property);
std::optional<codec::JsonValue> convert_vt_scalar(std::string_view local_name, xml::Node element);

// Lookups over `element` and its descendants in document order, by exact local name, using the
// first element of that name (all of them for the joined text).
std::optional<std::string> parse_xml_text(xml::Node element, std::string_view local_name);
std::optional<std::int32_t> parse_xml_int(xml::Node element, std::string_view local_name);
std::optional<bool> parse_xml_bool(xml::Node element, std::string_view local_name);
std::optional<std::string> parse_xml_text_joined(xml::Node element, std::string_view local_name,
                                                 std::string_view separator);

}  // namespace zembra::extraction::office_metadata

namespace zembra::codec {

template <>
inline constexpr auto record_table<extraction::office_metadata::CoreProperties> =
    record<extraction::office_metadata::CoreProperties>(
        "CoreProperties", field("title", &extraction::office_metadata::CoreProperties::title),
        field("subject", &extraction::office_metadata::CoreProperties::subject),
        field("creator", &extraction::office_metadata::CoreProperties::creator),
        field("keywords", &extraction::office_metadata::CoreProperties::keywords),
        field("description", &extraction::office_metadata::CoreProperties::description),
        field("last_modified_by", &extraction::office_metadata::CoreProperties::last_modified_by),
        field("revision", &extraction::office_metadata::CoreProperties::revision),
        field("created", &extraction::office_metadata::CoreProperties::created),
        field("modified", &extraction::office_metadata::CoreProperties::modified),
        field("category", &extraction::office_metadata::CoreProperties::category),
        field("content_status", &extraction::office_metadata::CoreProperties::content_status),
        field("language", &extraction::office_metadata::CoreProperties::language),
        field("identifier", &extraction::office_metadata::CoreProperties::identifier),
        field("version", &extraction::office_metadata::CoreProperties::version),
        field("last_printed", &extraction::office_metadata::CoreProperties::last_printed));

template <>
inline constexpr auto record_table<extraction::office_metadata::DocxAppProperties> =
    record<extraction::office_metadata::DocxAppProperties>(
        "DocxAppProperties", field("application", &extraction::office_metadata::DocxAppProperties::application),
        field("app_version", &extraction::office_metadata::DocxAppProperties::app_version),
        field("template", &extraction::office_metadata::DocxAppProperties::template_),
        field("total_time", &extraction::office_metadata::DocxAppProperties::total_time),
        field("pages", &extraction::office_metadata::DocxAppProperties::pages),
        field("words", &extraction::office_metadata::DocxAppProperties::words),
        field("characters", &extraction::office_metadata::DocxAppProperties::characters),
        field("characters_with_spaces", &extraction::office_metadata::DocxAppProperties::characters_with_spaces),
        field("lines", &extraction::office_metadata::DocxAppProperties::lines),
        field("paragraphs", &extraction::office_metadata::DocxAppProperties::paragraphs),
        field("company", &extraction::office_metadata::DocxAppProperties::company),
        field("doc_security", &extraction::office_metadata::DocxAppProperties::doc_security),
        field("scale_crop", &extraction::office_metadata::DocxAppProperties::scale_crop),
        field("links_up_to_date", &extraction::office_metadata::DocxAppProperties::links_up_to_date),
        field("shared_doc", &extraction::office_metadata::DocxAppProperties::shared_doc),
        field("hyperlinks_changed", &extraction::office_metadata::DocxAppProperties::hyperlinks_changed));

}  // namespace zembra::codec
