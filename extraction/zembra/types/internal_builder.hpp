#pragma once

// InternalDocumentBuilder: how extractors fill an InternalDocument. It gives every element its id
// (from a running counter of elements made or pushed), tracks how deeply lists and block quotes
// are nested, records cross-references for the derivation to resolve, turns rows of cells into
// tables, and merges separately built documents. No operation fails; an index-addressed change
// to an element that does not exist does nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zembra/types/internal_document.hpp"

namespace zembra::types {

class InternalDocumentBuilder {
 public:
  explicit InternalDocumentBuilder(std::string source_format);

  // Builds an element (id from the kind name, text, page and the counter, which it advances)
  // without appending it.
  InternalElement make_element(ElementKind kind, std::string_view text, std::uint16_t depth,
                               std::optional<std::uint32_t> page, std::optional<BoundingBox> bbox,
                               std::optional<std::string> anchor);

  // Appends an element of `kind` at the current nesting depth; returns its index.
  std::uint32_t push_simple(ElementKind kind, std::string_view text, std::optional<std::uint32_t> page = std::nullopt,
                            std::optional<BoundingBox> bbox = std::nullopt,
                            std::vector<TextAnnotation> annotations = {},
                            std::optional<ElementAttributes> attributes = std::nullopt,
                            std::optional<std::string> anchor = std::nullopt);
  // Appends a ready element unchanged (its id included); the counter still advances.
  std::uint32_t push_element(InternalElement element);
  // A heading: its anchor is the slug of its text, its depth the larger of the nesting depth and
  // level - 1.
  std::uint32_t push_heading(std::uint8_t level, std::string_view text, std::optional<std::uint32_t> page = std::nullopt,
                             std::optional<BoundingBox> bbox = std::nullopt);
  std::uint32_t push_formula(std::string_view latex, std::optional<std::uint32_t> page = std::nullopt,
                             std::optional<BoundingBox> bbox = std::nullopt);
  std::uint32_t push_code(std::string_view text, std::optional<std::string_view> language,
                          std::optional<std::uint32_t> page = std::nullopt,
                          std::optional<BoundingBox> bbox = std::nullopt);
  std::uint32_t push_raw_block(std::string_view format, std::string_view content,
                               std::optional<std::uint32_t> page = std::nullopt);
  std::uint32_t push_admonition(std::string_view kind, std::optional<std::string_view> title,
                                std::optional<std::uint32_t> page = std::nullopt);
  std::uint32_t push_metadata_block(const std::vector<std::pair<std::string, std::string>>& entries,
                                    std::optional<std::uint32_t> page = std::nullopt);
  std::uint32_t push_slide(std::uint32_t number, std::optional<std::string_view> title,
                           std::optional<std::uint32_t> page = std::nullopt);
  std::uint32_t push_footnote_definition(std::string_view text, std::string_view key,
                                         std::optional<std::uint32_t> page = std::nullopt);
  // References also record a footnote-reference relationship to the key (comments included).
  std::uint32_t push_footnote_ref(std::string_view text, std::string_view key,
                                  std::optional<std::uint32_t> page = std::nullopt);
  std::uint32_t push_comment_ref(std::string_view text, std::string_view key,
                                 std::optional<std::uint32_t> page = std::nullopt);
  std::uint32_t push_quote_start();
  std::uint32_t push_quote_end();
  std::uint32_t start_list(bool ordered, std::optional<std::uint32_t> page = std::nullopt);
  std::uint32_t end_list();
  // Always at depth 0 and without page.
  void push_page_break();
  void push_relationship(std::uint32_t source, std::variant<std::string, std::uint32_t> target, RelationshipKind kind);

  void set_anchor(std::uint32_t index, std::string_view anchor);
  void merge_attribute(std::uint32_t index, std::string_view key, std::string_view value);
  void set_attributes(std::uint32_t index, std::optional<ElementAttributes> attributes);
  void set_annotations(std::uint32_t index, std::vector<TextAnnotation> annotations);
  void add_warning(ProcessingWarning warning);

  // A table record from rows of cell texts (with its Markdown form and the "$$...$$" formulas of
  // its cells) and a table element pointing to it; returns the element's index.
  std::uint32_t push_table_from_cells(const std::vector<std::vector<std::string>>& rows,
                                      std::optional<std::uint32_t> page = std::nullopt,
                                      std::optional<BoundingBox> bbox = std::nullopt);
  // Appends another document's tables, images, links and elements, shifting their indices.
  // Everything else of `other` is dropped.
  void append_document(InternalDocument other);

  // The document, as filled. Logs a warning when containers are left open.
  InternalDocument build() &&;

  InternalDocument& document() { return document_; }
  std::uint32_t element_counter() const { return element_counter_; }
  std::uint16_t nesting_depth() const { return nesting_depth_; }

  static ElementAttributes single_attr(std::string_view key, std::string_view value);

 private:
  std::uint32_t append(InternalElement element);
  InternalElement* at(std::uint32_t index);

  InternalDocument document_;
  std::uint32_t element_counter_ = 0;
  std::uint16_t nesting_depth_ = 0;
};

// The anchor of a heading: letters and digits in their full lower-case form, every run of other
// characters one "-", none at either end.
std::string heading_slug(std::string_view text);

}  // namespace zembra::types
