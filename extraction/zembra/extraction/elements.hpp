#pragma once

// The element-based output: the content as a flat list of typed elements (title, narrative text,
// heading, list item, table, image, page break, code block, formula), each with an "elem-" id and
// metadata. It comes from the internal elements when the document still holds its internal
// document, and is otherwise rebuilt from the pages, or from the text, tables and images.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/types/extracted_document.hpp"
#include "zembra/utils/cow_text.hpp"

namespace zembra::extraction::elements {

using types::Element;
using types::ElementType;

enum class ListType : std::uint8_t { Bullet, Numbered, Lettered, Indented };
std::string_view list_type_name(ListType type);

// One list line found in plain text.
struct ListItemMetadata {
  std::size_t start = 0;  // byte offset of the line
  std::size_t end = 0;    // just after the line, terminator excluded
  std::uint32_t indent_level = 0;
  ListType list_type = ListType::Bullet;

  bool operator==(const ListItemMetadata&) const = default;
};

// "elem-" and a 64-bit hash of the text, the type's display name and the page ("1" when absent)
// in lower-case hexadecimal. No position enters it.
std::string generate_element_id(std::string_view text, ElementType type, std::optional<std::uint32_t> page);

// CR LF and lone CR become LF; text without CR comes back as itself.
utils::CowText normalize_line_endings(std::string_view text);

// One narrative element per blank-line-separated piece of `text` (trimmed, empty pieces skipped).
void add_paragraphs(std::vector<Element>& out, std::string_view text, std::uint32_t page,
                    const std::optional<std::string>& title);

// The list lines of `text`, in order.
std::vector<ListItemMetadata> detect_list_items(std::string_view text);

// Page-level transforms, each appending to `out`.
void process_content(std::vector<Element>& out, std::string_view text, std::uint32_t page,
                     const std::optional<std::string>& title);
void add_paragraphs_with_classification(std::vector<Element>& out, std::string_view text, std::uint32_t page,
                                        const std::optional<std::string>& title);
// True when a narrative block was added.
bool process_hierarchy(std::vector<Element>& out, const types::PageHierarchy& hierarchy, std::uint32_t page,
                       const std::optional<std::string>& title);
void process_tables(std::vector<Element>& out, const std::vector<std::shared_ptr<const types::Table>>& tables,
                    std::uint32_t page, const std::optional<std::string>& title);
void process_images(std::vector<Element>& out, const std::vector<std::uint32_t>& image_indices,
                    const std::vector<types::ExtractedImage>& images, std::uint32_t page,
                    const std::optional<std::string>& title);
void add_page_break(std::vector<Element>& out, std::uint32_t from_page, std::uint32_t to_page,
                    const std::optional<std::string>& title);
// Rows as tab-separated lines, trimmed.
std::string format_table_as_text(const types::Table& table);

std::vector<Element> transform_extraction_result_to_elements(const types::ExtractedDocument& document);
std::vector<Element> convert_internal_elements_to_elements(const types::InternalDocument& document,
                                                           const std::optional<std::string>& title);

// Fewer than three characters that are not Unicode white space.
bool is_page_text_blank(std::string_view text);

}  // namespace zembra::extraction::elements
