#pragma once

// A generated extracted document with every optional field present, archive children nested
// `depth` levels deep and images carrying OCR results, for round trips, the python3-msgpack check
// and the benchmarks. `scale` repeats the bulky lists (tables, pages, elements, chunks).

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zembra/types/extracted_document.hpp"
#include "zembra/types/extraction_result.hpp"

namespace zembra::testing {

inline codec::JsonValue carried(const std::string& label) {
  using codec::JsonValue;
  return JsonValue(JsonValue::Object{{"label", JsonValue(label)},
                                     {"items", JsonValue(JsonValue::Array{JsonValue(1), JsonValue(-2), JsonValue(0.5),
                                                                          JsonValue(true), JsonValue(nullptr)})}});
}

// A structure with one node of every content kind, every annotation kind and every optional
// node field set somewhere.
inline types::DocumentStructure sample_structure() {
  using namespace types;
  using NC = NodeContent;
  TableGrid grid{2, 2, {GridCell{"h", 0, 0, 1, 2, true, BoundingBox{0, 0, 1, 1}}, GridCell{"b", 1, 0, 1, 1, false, std::nullopt}}};
  const NodeContent contents[] = {
      {NC::Title{"Title"}}, {NC::Heading{2, "Heading"}}, {NC::Paragraph{"Grüße"}}, {NC::List{false}},
      {NC::ListItem{"item"}}, {NC::Table{grid}}, {NC::Image{"a cat", 0, "cat.png"}}, {NC::Code{"x = 1", "python"}},
      {NC::Quote{}}, {NC::Formula{"x^2"}}, {NC::Footnote{"note"}}, {NC::Comment{"remark"}},
      {NC::Group{std::nullopt, 2, "Heading"}}, {NC::PageBreak{}}, {NC::Slide{3, "Slide"}}, {NC::DefinitionList{}},
      {NC::DefinitionItem{"term", "definition"}}, {NC::Citation{"key", "text"}}, {NC::Admonition{"warning", std::nullopt}},
      {NC::RawBlock{"html", "<b>x</b>"}}, {NC::MetadataBlock{{{"k", "v"}, {"k", "w"}}}}};
  DocumentStructure s;
  for (const NodeContent& content : contents) {
    DocumentNode node;
    node.id = "node-" + std::to_string(s.nodes.size());
    node.content = content;
    s.nodes.push_back(std::move(node));
  }
  DocumentNode& paragraph = s.nodes[2];
  paragraph.parent = NodeIndex{12};
  paragraph.children = {NodeIndex{3}, NodeIndex{4294967295u}};
  paragraph.content_layer = ContentLayer::Footnote;
  paragraph.page = 1;
  paragraph.page_end = 2;
  paragraph.bbox = BoundingBox{1.5, 2, 3, 4};
  const AnnotationKind kinds[] = {
      {AnnotationKind::Bold{}}, {AnnotationKind::Italic{}}, {AnnotationKind::Underline{}},
      {AnnotationKind::Strikethrough{}}, {AnnotationKind::Code{}}, {AnnotationKind::Subscript{}},
      {AnnotationKind::Superscript{}}, {AnnotationKind::Link{"https://x", "t"}}, {AnnotationKind::Highlight{}},
      {AnnotationKind::Color{"#ff0000"}}, {AnnotationKind::FontSize{"12pt"}}, {AnnotationKind::Custom{"size", std::nullopt}}};
  for (const AnnotationKind& kind : kinds) paragraph.annotations.push_back(TextAnnotation{0, 3, kind});
  paragraph.attributes.emplace();
  paragraph.attributes->insert_or_assign("class", "lead");
  s.nodes[3].attributes.emplace();  // present and empty
  s.source_format = "html";
  s.relationships = {DocumentRelationship{NodeIndex{4}, NodeIndex{9}, RelationshipKind::FootnoteReference},
                     DocumentRelationship{NodeIndex{0}, NodeIndex{1}, RelationshipKind::CrossReference}};
  finalize_node_types(s);
  return s;
}

inline types::DjotContent sample_djot() {
  using namespace types::djot;
  DjotContent d;
  d.plain_text = "Intro";
  Attributes attributes{"id1", {"a", "b"}, {{"k", "v"}, {"k", "w"}}};
  InlineElement text{InlineType::Text, "Intro", std::nullopt, std::nullopt};
  InlineElement span{InlineType::Span, "s", attributes, utils::InsertionOrderedMap<std::string, std::string>{}};
  span.metadata->insert_or_assign("lang", "de");
  FormattedBlock child{BlockType::CodeBlock, std::nullopt, {}, std::nullopt, "c", "int x;", {}};
  FormattedBlock heading{BlockType::Heading, 2, {text, span}, attributes, std::nullopt, std::nullopt, {child}};
  d.blocks = {heading, FormattedBlock{BlockType::ThematicBreak, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, {}}};
  d.metadata.title = "Djot";
  d.tables = {types::Table{{{"a"}}, "| a |", 1, std::nullopt, std::nullopt, std::nullopt}};
  d.images = {DjotImage{"i.png", "alt", "t", std::nullopt}};
  d.links = {DjotLink{"https://x", "x", std::nullopt, Attributes{}}};
  d.footnotes = {Footnote{"1", {child}}};
  d.attributes = {{"label", attributes}, {"label", Attributes{}}};
  return d;
}

inline types::Metadata sample_metadata(int level) {
  using namespace types;
  Metadata m;
  m.title = "Title " + std::to_string(level);
  m.subject = "Subject with \"quotes\" and \\ and \n";
  m.authors = std::vector<std::string>{"Ada", "Grace", "Ada"};
  m.keywords = std::vector<std::string>{};
  m.language = "en";
  m.created_at = "2024-01-02T03:04:05Z";
  m.modified_at = "2024-02-03";
  m.created_by = "Writer";
  m.modified_by = "Editor";
  PageStructure pages;
  pages.total_count = 2;
  pages.unit_type = PageUnitType::Slide;
  pages.boundaries = std::vector<PageBoundary>{{0, 10, 1}, {10, 4294967296ull, 2}};
  PageInfo info;
  info.number = 1;
  info.title = "First";
  info.image_count = 1;
  info.table_count = 0;
  info.hidden = false;
  info.is_blank = true;
  info.has_vector_graphics = true;
  PageInfo second;
  second.number = 2;
  pages.pages = std::vector<PageInfo>{info, second};
  m.pages = pages;
  m.format = FormatMetadata{{carried("format")}};
  ImagePreprocessingMetadata pre;
  pre.original_dimensions = {1024, 768};
  pre.original_dpi = {72.0, 96.5};
  pre.target_dpi = 300;
  pre.scale_factor = 4.1666666666666667;
  pre.auto_adjusted = true;
  pre.final_dpi = -1;
  pre.new_dimensions = std::pair<std::uint64_t, std::uint64_t>{4267, 3200};
  pre.resample_method = "lanczos";
  pre.dimension_clamped = false;
  pre.calculated_dpi = 150;
  pre.skipped_resize = false;
  pre.resize_error = "none";
  m.image_preprocessing = pre;
  m.json_schema = carried("schema");
  m.error = ErrorMetadata{"io", "could not read"};
  m.extraction_duration_ms = 1234;
  m.category = "report";
  m.tags = std::vector<std::string>{"a", "b"};
  m.document_version = "1.0";
  m.abstract_text = "Abstract";
  m.output_format = "markdown";
  m.ocr_used = true;
  m.additional.insert_or_assign("zeta", codec::JsonValue(std::uint64_t{18446744073709551615u}));
  m.additional.insert_or_assign("alpha", codec::JsonValue(-7));
  return m;
}

inline types::OcrElement sample_ocr_element(std::uint32_t i) {
  using namespace types;
  OcrElement e;
  e.text = "word " + std::to_string(i);
  if (i % 2 == 0)
    e.geometry.shape = OcrBoundingGeometry::Rectangle{10 * i, 20, 30, 40};
  else
    e.geometry.shape = OcrBoundingGeometry::Quadrilateral{{{{0, 0}, {5, 0}, {5, 5}, {0, 4294967295u}}}};
  e.confidence = OcrConfidence{0.25, 0.875};
  e.level = OcrElementLevel::Word;
  e.rotation = OcrRotation{-90.0, 0.5};
  e.page_number = 3;
  e.parent_id = "block-1";
  e.backend_metadata.insert_or_assign("engine", codec::JsonValue("tesseract"));
  return e;
}

inline types::ExtractedDocument sample_document(int depth, std::size_t scale = 1, int level = 0);

inline types::ExtractedImage sample_image(std::uint32_t index, int depth, int level) {
  using namespace types;
  ExtractedImage image;
  std::vector<std::uint8_t> bytes(64 + index);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + index);
  image.data = utils::SharedBytes(std::move(bytes));
  image.format = "png";
  image.image_index = index;
  image.page_number = 1;
  image.width = 640;
  image.height = 480;
  image.colorspace = "RGB";
  image.bits_per_component = 8;
  image.is_mask = index % 2 == 1;
  image.description = "A picture";
  if (depth > 0) {
    ExtractedDocument ocr;
    ocr.content = "recognised text";
    ocr.mime_type = "text/plain";
    ocr.ocr_elements = std::vector<OcrElement>{sample_ocr_element(0), sample_ocr_element(1)};
    ocr.extraction_method = ExtractionMethod::Ocr;
    image.ocr_result = std::move(ocr);
  }
  image.bounding_box = BoundingBox{0.5, 1.25, 100, 200};
  image.source_path = "word/media/image1.png";
  image.image_kind = ImageKind::TileFragment;
  image.kind_confidence = 0.1f;
  image.cluster_id = 4;
  image.caption = "Figure 1";
  image.qr_codes = std::vector<QrCode>{QrCode{"qr", 0.875f, qr::QrBoundingBox{1, 2, 3, 4}}, QrCode{"bare", std::nullopt, std::nullopt}};
  image.data_base64 = "AAEC";
  (void)level;
  return image;
}

inline types::ExtractedDocument sample_document(int depth, std::size_t scale, int level) {
  using namespace types;
  ExtractedDocument d;
  d.content = "Level " + std::to_string(level) + " text: caf\xC3\xA9 \xF0\x9F\x98\x80 tab\there";
  d.mime_type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
  d.metadata = sample_metadata(level);
  d.extraction_method = ExtractionMethod::Mixed;
  for (std::size_t i = 0; i < scale; ++i) {
    Table t;
    t.cells = {{"a", "b"}, {"c"}, {}};
    t.markdown = "| a | b |\n|---|---|\n| c |  |";
    t.page_number = static_cast<std::uint32_t>(i + 1);
    t.bounding_box = BoundingBox{1, 2, 3, 4};
    t.table_id = "t" + std::to_string(i);
    t.columns = std::vector<std::string>{"A", "B"};
    d.tables.push_back(std::move(t));
  }
  d.counts = DocumentCounts{2, scale, 2};
  d.detected_languages = std::vector<std::string>{"en", "de"};
  d.detected_language_confidences = std::vector<LanguageConfidence>{{"en", 0.99, 0.75, "Latin", true}};
  std::vector<Chunk> chunks;
  for (std::size_t i = 0; i < scale; ++i) {
    Chunk c;
    c.content = "chunk " + std::to_string(i);
    c.chunk_type = ChunkType::OperativeClause;
    c.embedding = std::vector<float>{0.1f, -2.5f, 3.4028235e38f};
    c.sparse_embedding = SparseEmbedding{{1, 7}, {0.5f, 0.25f}};
    c.late_interaction = MultiVectorEmbedding{2, 1, {1.0f, 2.0f}};
    c.metadata.byte_start = 0;
    c.metadata.byte_end = 12;
    c.metadata.token_count = 3;
    c.metadata.chunk_index = i;
    c.metadata.total_chunks = scale;
    c.metadata.first_page = 1;
    c.metadata.last_page = 2;
    c.metadata.heading_context = HeadingContext{{{1, "Intro"}, {2, "Part"}}};
    c.metadata.heading_path = {"Intro", "Part"};
    c.metadata.image_indices = {0};
    c.metadata.node_ids = {"node-1"};
    c.metadata.page_spans = {PageSpan{1, BoundingBox{0, 0, 1, 1}}, PageSpan{2, std::nullopt}};
    c.metadata.classifications = {ClassificationLabel{"label", 0.5f}, ClassificationLabel{"other", std::nullopt}};
    chunks.push_back(std::move(c));
  }
  d.chunks = std::move(chunks);
  d.images = std::vector<ExtractedImage>{sample_image(0, depth, level), sample_image(1, depth, level)};
  std::vector<PageContent> pages;
  for (std::size_t i = 0; i < scale; ++i) {
    PageContent p;
    p.page_number = static_cast<std::uint32_t>(i + 1);
    p.content = "page text";
    p.tables.push_back(std::make_shared<const Table>(d.tables[i]));
    p.image_indices = {0, 1};
    PageHierarchy h;
    h.block_count = 1;
    h.blocks.push_back(HierarchicalBlock{"Heading", 14.5f, "h1", std::array<float, 4>{1.5f, 2.0f, 3.25f, 0.1f}});
    p.hierarchy = h;
    p.is_blank = false;
    p.layout_regions = std::vector<LayoutRegion>{{"table", 0.9, BoundingBox{0, 0, 10, 10}, 0.25}};
    p.speaker_notes = "notes";
    p.section_name = "section";
    p.sheet_name = "Sheet1";
    pages.push_back(std::move(p));
  }
  d.pages = std::move(pages);
  std::vector<Element> elements;
  for (std::size_t i = 0; i < scale; ++i) {
    Element e;
    e.element_type = ElementType::ListItem;
    e.text = "item";
    e.metadata.page_number = 1;
    e.metadata.filename = "Title";
    e.metadata.coordinates = BoundingBox{1, 1, 2, 2};
    e.metadata.element_index = i;
    e.metadata.additional = {{"format", "png"}, {"width", "640"}};
    elements.push_back(std::move(e));
  }
  d.elements = std::move(elements);
  d.djot_content = sample_djot();
  d.ocr_elements = std::vector<OcrElement>{sample_ocr_element(2)};
  d.document = sample_structure();
  d.quality_score = 0.1 + 0.2;
  d.processing_warnings = {{"docx", "a warning"}};
  d.annotations = std::vector<PdfAnnotation>{PdfAnnotation{pdf::PdfAnnotationType::Highlight, "c", 2, BoundingBox{0, 0, 1, 1}, "Ada", "D:2024", "#ff0", "s", std::vector<BoundingBox>{BoundingBox{0, 0, 1, 1}}, "marked"}};
  if (depth > 0) {
    ArchiveEntry entry;
    entry.path = "embedded/level" + std::to_string(level + 1) + ".docx";
    entry.mime_type = "application/zip";
    entry.result = sample_document(depth - 1, 1, level + 1);
    d.children = std::vector<ArchiveEntry>{std::move(entry)};
  } else {
    d.children = std::vector<ArchiveEntry>{};
  }
  d.uris = std::vector<ExtractedUri>{{"https://example.org", "Example", 1, UriKind::Hyperlink},
                                     {"mailto:a@b.c", std::nullopt, std::nullopt, UriKind::Email}};
  {
    using namespace revisions;
    DocumentRevision revision{"r1", "Ada", "2024-01-01", RevisionKind::FormatChange, RevisionAnchor{RevisionAnchor::TableCell{1, 2, 0}}, {}};
    revision.delta.content = {DiffLine{DiffLine::Kind::Removed, "old"}};
    revision.delta.table_changes = {CellChange{1, 2, "a", "b"}};
    revision.delta.property_changes = {PropertyChange{"bold", std::nullopt, "true"}};
    d.revisions = std::vector<DocumentRevision>{revision, DocumentRevision{"r2", std::nullopt, std::nullopt, RevisionKind::Insertion, std::nullopt, {}}};
  }
  d.structured_output = carried("structured");
  d.llm_usage = std::vector<LlmUsage>{{"model", "summary", 10, 20, 30, 0.002, "stop"}};
  d.entities = std::vector<Entity>{Entity{{EntityCategory::Kind::Custom, "product"}, "Widget", 0, 6, 0.25f}, Entity{{EntityCategory::Kind::Url, ""}, "x.org", 7, 12, std::nullopt}};
  d.summary = DocumentSummary{"short", SummaryStrategy::Abstractive, 12};
  d.translation = Translation{"de", "en", "Hallo", std::nullopt};
  d.page_classifications = std::vector<PageClassification>{PageClassification{1, {ClassificationLabel{"invoice", 0.75f}}}};
  d.redaction_report = RedactionReport{{redaction::RedactionFinding{0, 5, {PiiCategory::Kind::Email, ""}, RedactionStrategy::TokenReplace, "[EMAIL]"}, redaction::RedactionFinding{6, 9, {PiiCategory::Kind::Custom, "badge"}, RedactionStrategy::Mask, "***"}}, 2};
  d.formulas = {Formula{"x^2", BoundingBox{1, 2, 3, 4}, 2}, Formula{"y", std::nullopt, 3}};
  d.form_fields = {PdfFormField{"cb", "form.cb", pdf::FormFieldType::Checkbox, "Yes", "Off", 4, 1, BoundingBox{1, 2, 3, 4}, 0, "tip"}};
  return d;
}

}  // namespace zembra::testing
