#pragma once

// Rich card documents: the JSON tree of the interface's rich-text editor, content format
// "tiptap-json", schema versions 1 to 3. Every rich text of the study library (card sides,
// template layouts, guide overlays, editor drafts, rich question fields) is one.
//
// The entry points here bound a document before anything else reads it, then project version-3
// atoms (math, audio, video) onto version-2 nodes and run the structural check of
// document_structure.hpp on that copy. Documents are borrowed and never changed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"

namespace varnel::study::cards::rich_content {

inline constexpr std::size_t kMaxValues = 100000;
inline constexpr std::size_t kMaxNesting = 392;
inline constexpr std::size_t kMaxStringBytes = 1000000;
inline constexpr std::size_t kMaxDocumentBytes = 1000000;
inline constexpr std::size_t kMaxSideTextChars = 200000;
inline constexpr std::string_view kAssetScheme = "study-asset://";

// The budget walk, then the document's compact JSON text.
Result<std::string> bounded_json(const json::Value& document);

// The complete check of a stored or incoming document: budgets, version and atoms, structure.
Result<void> validate_document(const json::Value& document);

// The sorted, distinct asset ids of the document's "image", "audio" and "video" nodes, wherever
// they stand in the JSON tree.
Result<std::vector<std::string>> collect_asset_ids(const json::Value& document);

// A copy of the document in which every version-3 atom is replaced by version-2 nodes and the
// version 3 is rewritten to 2. Only the copy is validated structurally and rendered as text.
Result<json::Value> validation_projection(const json::Value& document);

// Checks the version and every atom without copying; true when the projection would differ
// from the document (a version-3 document, or atoms). Its failures are the projection's.
Result<bool> projection_changes(const json::Value& document);

// ---------------------------------------------------------------------------------------------
// Card sides

struct ValidatedContent {
  std::string question_json;
  std::string answer_json;
  std::string question_text;
  std::string answer_text;
  std::vector<std::string> question_asset_ids;
  std::vector<std::string> answer_asset_ids;
};

// Validates a card's two sides together. The caller's texts are its own renderings; they are
// only checked for length.
Result<ValidatedContent> validate_content(const json::Value& question, const json::Value& answer,
                                          std::string_view question_text, std::string_view answer_text);

// The finished plain text of one side's validation copy; label is "question" or "answer".
Result<std::string> extract_plain_text(const json::Value& copy, std::string_view label);

// Appends the plain rendering of one node and its descendants.
void collect_plain_text(const json::Value& node, std::string& text);

struct AnswerChecklist {
  std::vector<std::string> item_ids;
  std::vector<bool> checked;
};

Result<std::vector<AnswerChecklist>> collect_answer_checklists(const json::Value& copy);
Result<void> validate_answer_checklist_pair(const json::Value& question_copy, const json::Value& answer_copy);

}  // namespace varnel::study::cards::rich_content

namespace varnel::study::cards::content {

// The images of a validation copy (audio and video are labelled paragraphs there).
Result<std::vector<std::string>> collect_asset_ids(const json::Value& copy);

}  // namespace varnel::study::cards::content
