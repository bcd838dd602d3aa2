#include "zembra/extraction/derive.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "zembra/core/diagnostics.hpp"
#include "zembra/log.hpp"
#include "zembra/rendering/plain.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::extraction::derive {

namespace {

using types::ElementTag;
using types::InternalElement;

constexpr std::string_view kTarget = "zembra::extraction::derive";

bool is_container_marker(ElementTag tag) {
  return tag == ElementTag::ListStart || tag == ElementTag::ListEnd || tag == ElementTag::QuoteStart ||
         tag == ElementTag::QuoteEnd || tag == ElementTag::GroupStart || tag == ElementTag::GroupEnd;
}

std::optional<types::ExtractionMethod> extraction_method(const types::Metadata& metadata) {
  const codec::JsonValue* value = metadata.additional.find(std::string_view("extraction_method"));
  const std::string* text = value ? value->as_string() : nullptr;
  if (!text) return std::nullopt;
  if (*text == "native") return types::ExtractionMethod::Native;
  if (*text == "ocr") return types::ExtractionMethod::Ocr;
  if (*text == "mixed") return types::ExtractionMethod::Mixed;
  return std::nullopt;
}

struct UriKey {
  std::string_view url;
  types::UriKind kind;
  bool operator==(const UriKey&) const = default;
};
struct UriKeyHash {
  std::size_t operator()(const UriKey& key) const {
    return std::hash<std::string_view>{}(key.url) * 31 + static_cast<std::size_t>(key.kind);
  }
};

std::vector<types::ExtractedUri> deduplicate_uris(std::vector<types::ExtractedUri> uris) {
  std::vector<bool> keep(uris.size());
  {
    std::unordered_set<UriKey, UriKeyHash> seen;
    seen.reserve(uris.size());
    for (std::size_t i = 0; i < uris.size(); ++i) keep[i] = seen.insert({uris[i].url, uris[i].kind}).second;
  }
  std::vector<types::ExtractedUri> kept;
  kept.reserve(uris.size());
  for (std::size_t i = 0; i < uris.size(); ++i)
    if (keep[i]) kept.push_back(std::move(uris[i]));
  return kept;
}

std::vector<types::Formula> collect_formulas(InternalDocument& document) {
  std::unordered_set<std::string> latex_keys;
  std::set<std::pair<std::string, std::uint32_t>> paged_keys;
  for (const types::Formula& formula : document.formulas) {
    std::string key = normalized_latex(formula.latex);
    if (formula.page) paged_keys.emplace(key, *formula.page);
    latex_keys.insert(std::move(key));
  }
  std::vector<types::Formula> formulas = std::move(document.formulas);
  for (const InternalElement& element : document.elements) {
    if (element.kind.tag != ElementTag::Formula) continue;
    const std::string_view inner = strip_math_delimiters(element.text);
    if (inner.empty()) continue;
    const std::string key = normalized_latex(inner);
    if (element.page && paged_keys.contains({key, *element.page})) continue;
    if (!element.page && !element.bbox && latex_keys.contains(key)) continue;
    formulas.push_back({std::string(inner), element.bbox, element.page});
  }
  for (types::Formula& formula : document.table_formulas) formulas.push_back(std::move(formula));
  return formulas;
}

// Renders the document in a named output format; the warning text of a failure otherwise.
std::optional<std::string> render_formatted(InternalDocument& document, const OutputFormat& format) {
  using Kind = OutputFormat::Kind;
  const Kind kind = format.kind();
  if (kind == Kind::Plain || kind == Kind::Structured) return std::nullopt;
  if (kind != Kind::Custom) {
    if (document.prerendered_content && document.metadata.output_format &&
        *document.metadata.output_format == format.name()) {
      std::string prerendered = std::move(*document.prerendered_content);
      document.prerendered_content.reset();
      return prerendered;
    }
    if (auto function = rendering::builtin_render_function(format.name())) return (*function)(document);
  }
  const rendering::LockedRendererRegistry& registry = rendering::renderer_registry();
  Result<std::string> rendered = [&] {
    std::shared_lock lock(registry.lock);
    return registry.registry.render(format.name(), document);
  }();
  if (rendered) return std::move(rendered).value();
  const std::string error = rendered.error().to_string();
  log::emit(log::Level::Warn, "Custom renderer failed, falling back to plain",
            {{"renderer", std::string(format.name())}, {"error", error}});
  core::diagnostics::push_warning_deduped(
      document.warnings, core::diagnostics::warning("output-format", "requested output format '" +
                                                                         std::string(format.name()) +
                                                                         "' has no registered renderer (" + error +
                                                                         "); returned plain text instead"));
  return std::nullopt;
}

}  // namespace

std::string_view mime_type_for_source_format(std::string_view source_format) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kTable{{
      {"md", "text/markdown"},
      {"markdown", "text/markdown"},
      {"pdf", "application/pdf"},
      {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"xml", "application/xml"},
      {"yml", "application/yaml"},
      {"yaml", "application/yaml"},
      {"json", "application/json"},
      {"toml", "application/toml"},
      {"csv", "text/csv"},
      {"eml", "message/rfc822"},
      {"msg", "message/rfc822"},
      {"pst", "application/vnd.ms-outlook-pst"},
      {"rtf", "application/rtf"},
      {"txt", "text/plain"},
      {"text", "text/plain"},
      {"html", "text/html"},
      {"djot", "text/djot"},
  }};
  for (const auto& [label, mime] : kTable)
    if (!label.empty() && label == source_format) return mime;
  return "application/octet-stream";
}

bool contains_unescaped(std::string_view haystack, std::string_view needle) {
  std::size_t from = 0;
  while (true) {
    const std::size_t found = haystack.find(needle, from);
    if (found == std::string_view::npos) return false;
    if (found == 0 || haystack[found - 1] != '\\') return true;
    from = found + 1;
  }
}

std::string_view strip_math_delimiters(std::string_view text) {
  const std::string_view t = utils::trim_unicode_white_space(text);
  if (t.size() > 4) {
    const std::string_view inner = t.substr(2, t.size() - 4);
    if (t.starts_with("$$") && t.ends_with("$$") && !contains_unescaped(inner, "$$")) {
      return utils::trim_unicode_white_space(inner);
    }
    if (t.starts_with("\\[") && t.ends_with("\\]") && !contains_unescaped(inner, "\\[") &&
        !contains_unescaped(inner, "\\]")) {
      return utils::trim_unicode_white_space(inner);
    }
  } else if (t.size() < 3) {
    return t;
  }
  if (t.starts_with('$') && t.ends_with('$')) {
    const std::string_view inner = t.substr(1, t.size() - 2);
    if (!contains_unescaped(inner, "$")) return utils::trim_unicode_white_space(inner);
  }
  return t;
}

std::string normalized_latex(std::string_view text) {
  const std::string_view inner = strip_math_delimiters(text);
  std::string key;
  key.reserve(inner.size());
  for (std::size_t pos = 0; pos < inner.size();) {
    const std::size_t length = std::max<std::size_t>(1, utils::utf8_sequence_length(inner.substr(pos)));
    const std::string_view character = inner.substr(pos, length);
    if (!utils::contains_unicode_white_space(character)) key.append(character);
    pos += length;
  }
  return key;
}

void resolve_relationships(InternalDocument& document) {
  std::unordered_map<std::string_view, std::uint32_t> anchors;
  for (std::uint32_t i = 0; i < document.elements.size(); ++i) {
    const InternalElement& element = document.elements[i];
    if (element.kind.tag == ElementTag::FootnoteRef || element.kind.tag == ElementTag::CommentRef) continue;
    if (element.anchor) anchors.try_emplace(*element.anchor, i);
  }
  std::vector<std::string> missing;
  for (types::Relationship& relationship : document.relationships) {
    const std::string* key = std::get_if<std::string>(&relationship.target);
    if (!key) continue;
    if (auto found = anchors.find(*key); found != anchors.end()) {
      relationship.target = found->second;
    } else {
      log::emit(log::Level::Debug, "Unresolvable relationship key: " + *key, {{"target", std::string(kTarget)}});
      missing.push_back(*key);
    }
  }
  if (missing.empty()) return;
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  std::string message = std::to_string(missing.size()) +
                        " cross-reference target(s) could not be resolved and were dropped from the document "
                        "structure: ";
  for (std::size_t i = 0; i < missing.size() && i < 10; ++i) {
    if (i > 0) message += ", ";
    message += missing[i];
  }
  if (missing.size() > 10) message += " (and " + std::to_string(missing.size() - 10) + " more)";
  core::diagnostics::push_warning_deduped(document.warnings,
                                          core::diagnostics::warning("relationships", message));
}

std::vector<types::OcrElement> build_ocr_elements(const std::vector<InternalElement>& elements) {
  std::vector<types::OcrElement> result;
  for (const InternalElement& element : elements) {
    if (element.kind.tag != ElementTag::OcrText) continue;
    types::OcrElement ocr;
    ocr.text = element.text;
    ocr.geometry = element.ocr_geometry.value_or(
        types::OcrBoundingGeometry{types::OcrBoundingGeometry::Rectangle{0, 0, 0, 0}});
    ocr.confidence = element.ocr_confidence.value_or(types::OcrConfidence{});
    ocr.level = static_cast<types::OcrElementLevel>(element.kind.payload);
    ocr.rotation = element.ocr_rotation;
    ocr.page_number = element.page.value_or(1);
    result.push_back(std::move(ocr));
  }
  return result;
}

std::optional<std::vector<types::PageContent>> build_pages(const InternalDocument& document) {
  std::map<std::uint32_t, std::vector<const InternalElement*>> by_page;
  for (const InternalElement& element : document.elements) {
    if (element.page) by_page[*element.page].push_back(&element);
  }
  if (by_page.empty()) return std::nullopt;
  std::vector<std::shared_ptr<const types::Table>> shared_tables;
  shared_tables.reserve(document.tables.size());
  for (const types::Table& table : document.tables) shared_tables.push_back(std::make_shared<const types::Table>(table));
  std::vector<types::PageContent> pages;
  pages.reserve(by_page.size());
  for (const auto& [number, elements] : by_page) {
    types::PageContent page;
    page.page_number = number;
    for (const InternalElement* element : elements) {
      if (element->layer != types::ContentLayer::Body || is_container_marker(element->kind.tag)) continue;
      if (element->kind.tag == ElementTag::Table && element->kind.payload < shared_tables.size()) {
        page.tables.push_back(shared_tables[element->kind.payload]);
      }
      if (element->kind.tag == ElementTag::Image && element->kind.payload < document.images.size()) {
        page.image_indices.push_back(element->kind.payload);
      }
      if (element->text.empty()) continue;
      if (!page.content.empty()) page.content += "\n\n";
      page.content += element->text;
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<types::PageContent> apply_page_content_format(std::vector<types::PageContent> pages,
                                                          const InternalDocument& document,
                                                          rendering::RenderFunction renderer) {
  std::map<std::uint32_t, std::vector<std::size_t>> positions;
  for (std::size_t i = 0; i < document.elements.size(); ++i) {
    if (document.elements[i].page) positions[*document.elements[i].page].push_back(i);
  }
  if (positions.empty()) return pages;
  for (types::PageContent& page : pages) {
    const auto entry = positions.find(page.page_number);
    if (entry == positions.end()) continue;
    InternalDocument single = InternalDocument::create(document.source_format);
    std::unordered_map<std::uint32_t, std::uint32_t> table_numbers;
    std::unordered_map<std::uint32_t, std::uint32_t> image_numbers;
    single.elements.reserve(entry->second.size());
    for (std::size_t position : entry->second) {
      InternalElement copy = document.elements[position];
      std::uint32_t& index = copy.kind.payload;
      if (copy.kind.tag == ElementTag::Table && index < document.tables.size()) {
        auto [slot, inserted] = table_numbers.try_emplace(index, static_cast<std::uint32_t>(single.tables.size()));
        if (inserted) single.tables.push_back(document.tables[index]);
        index = slot->second;
      } else if (copy.kind.tag == ElementTag::Image && index < document.images.size()) {
        auto [slot, inserted] = image_numbers.try_emplace(index, static_cast<std::uint32_t>(single.images.size()));
        if (inserted) single.images.push_back(document.images[index]);
        index = slot->second;
      }
      single.elements.push_back(std::move(copy));
    }
    std::string rendered = renderer(single);
    if (!rendered.empty()) page.content = std::move(rendered);
  }
  return pages;
}

ExtractedDocument derive_extraction_result(InternalDocument document, bool include_document_structure,
                                           const OutputFormat& output_format) {
  if (log::enabled()) {
    log::emit(log::Level::Debug, "derivation pipeline starting",
              {{"target", std::string(kTarget)},
               {"element_count", std::to_string(document.elements.size())},
               {"source_format", document.source_format},
               {"include_document_structure", include_document_structure ? "true" : "false"}});
  }
  resolve_relationships(document);

  ExtractedDocument result;
  result.content = rendering::plain::render_plain(document);
  if (result.content.empty() && document.prerendered_content) result.content = *document.prerendered_content;

  result.mime_type = document.mime_type == "application/octet-stream"
                         ? std::string(mime_type_for_source_format(document.source_format))
                         : document.mime_type;

  result.formatted_content = render_formatted(document, output_format);

  result.pages = document.pages ? std::move(document.pages) : build_pages(document);
  if (result.pages) {
    using Kind = OutputFormat::Kind;
    const Kind kind = output_format.kind();
    if (kind == Kind::Markdown || kind == Kind::Djot || kind == Kind::Html || kind == Kind::Doctags) {
      if (auto renderer = rendering::builtin_render_function(output_format.name())) {
        result.pages = apply_page_content_format(std::move(*result.pages), document, *renderer);
      }
    }
  }

  if (document.ocr_elements) {
    result.ocr_elements = std::move(document.ocr_elements);
  } else if (std::vector<types::OcrElement> ocr = build_ocr_elements(document.elements); !ocr.empty()) {
    result.ocr_elements = std::move(ocr);
  }

  if (!document.images.empty()) result.images = std::move(document.images);

  if (document.dropped_uri_count > 0) {
    const std::uint64_t dropped = document.dropped_uri_count;
    core::diagnostics::push_warning_deduped(
        document.warnings,
        core::diagnostics::warning(
            "uris", "Collected the first " + std::to_string(InternalDocument::kMaxUris) + " of " +
                        std::to_string(InternalDocument::kMaxUris + dropped) + " URIs; " + std::to_string(dropped) +
                        " were dropped at the per-document limit and are missing from the result"));
  }
  if (!document.uris.empty()) result.uris = deduplicate_uris(std::move(document.uris));

  result.extraction_method = extraction_method(document.metadata);
  result.formulas = collect_formulas(document);

  if (log::enabled()) {
    log::emit(log::Level::Debug, "derivation pipeline complete",
              {{"target", std::string(kTarget)},
               {"content_length", std::to_string(result.content.size())},
               {"has_document_structure", result.document ? "true" : "false"}});
  }

  result.metadata = std::move(document.metadata);
  result.tables = std::move(document.tables);
  result.processing_warnings = std::move(document.warnings);
  result.annotations = std::move(document.pdf_annotations);
  result.children = std::move(document.children);
  result.revisions = std::move(document.revisions);
  result.llm_usage = std::move(document.llm_usage);
  result.form_fields = std::move(document.form_fields);
  return result;
}

}  // namespace zembra::extraction::derive
