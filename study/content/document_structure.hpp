#pragma once

// The node level of the rich card document ("tiptap-json", schema versions 1 and 2): the
// eighteen node types, their properties, attributes and children, and the ten text formatting
// marks. Version-3 atoms never reach these checks; rich_content::validation_projection replaces
// them first, and the public entry points in rich_content.hpp bound the document's size before
// this recursive walk runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"

namespace varnel::study::cards::content {

inline constexpr std::size_t kMaxNodeDepth = 128;
inline constexpr std::size_t kMaxTextNodeChars = 200000;

// Validates a whole (projected) document from its root.
Result<void> validate_document(const json::Value& document);

// One node and, recursively, its children; depth is 0 for the root.
Result<void> validate_document_node(const json::Value& node, std::size_t depth);

// The attribute rules of one node type; attrs is null when the node has no "attrs" property.
Result<void> validate_node_attributes(std::string_view type, const json::Value* attrs);

// The children rule of one node type. child_types is null when the node has no "content"
// property; a child without a text "type" contributes an empty type.
Result<void> validate_child_structure(std::string_view type,
                                      const std::vector<std::string_view>* child_types);

bool is_block_node(std::string_view type);

// Validates one text formatting mark and returns its type.
Result<std::string> validate_mark(const json::Value& mark);

// An optional text attribute of a mark: absent or null gives nothing, text gives the text, any
// other value fails with "The selected {label} is invalid.".
Result<std::optional<std::string>> optional_string(const json::Value* value, std::string_view label);

Result<void> validate_link(std::string_view address);
bool has_http_authority(std::string_view address);
Result<void> validate_css_color(std::string_view value, std::string_view label);
Result<void> validate_font_size(std::string_view value);
Result<void> validate_font_family(std::string_view value);
Result<void> validate_line_height(std::string_view value);
Result<void> validate_optional_attribute_text(const json::Value* value, std::size_t max_chars,
                                              std::string_view label);
Result<void> validate_optional_image_dimension(const json::Value* value, std::string_view label);
Result<void> validate_table_span(const json::Value* value, std::string_view label);
Result<void> validate_column_widths(const json::Value* value);

}  // namespace varnel::study::cards::content
