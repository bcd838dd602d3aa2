#pragma once

// Plain-text helpers of the question model, the byte budget of question values, and the keyed
// shuffle and reordering that display orders are built with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "study/content/questions/model.hpp"

namespace varnel::study::cards::questions {

inline constexpr std::size_t kMaxJoinedTextChars = 200000;

// Byte budgets of question values, measured on their compact JSON encoding.
inline constexpr std::uint64_t kAnswerBudget = 16384;
inline constexpr std::uint64_t kResponseBudget = 16384;
inline constexpr std::uint64_t kDefinitionBudget = 1000000;
inline constexpr std::uint64_t kInstanceBudget = kDefinitionBudget + kAnswerBudget;
inline constexpr std::uint64_t kAttemptBudget = 4000000;
inline constexpr std::uint64_t kRichFieldBudget = 128000;

// The exact byte length of the value's compact JSON encoding when it does not exceed limit;
// otherwise "invalid_question" / "The question data exceeds its byte budget.". The text is
// never built: the encoder writes into a counting sink that refuses the first run past limit.
template <class T>
Result<std::uint64_t> bounded_size(const T& value, std::uint64_t limit) {
  json::CountingSink counter(limit);
  if (!json::write(value, counter)) return fail("invalid_question", "The question data exceeds its byte budget.");
  return counter.count();
}

// One line of words: text of text nodes, labels for media, LaTeX of math, a word break after
// blocks, white space collapsed. Accepts any JSON value.
std::string rich_text(const json::Value& value);

// Appends rich_text of the value when it is present (even when that text is empty).
void add_optional(std::vector<std::string>& parts, const OptionalRich& value);

// Drops empty parts and joins the rest with line feeds; more than 200,000 characters fails
// with "invalid_question" / "The question's searchable text is too large.".
Result<std::string> bounded_join(std::vector<std::string> parts);

// Ascending byte order of each value's compact JSON text; equal texts keep their order.
std::vector<json::Value> sorted(std::vector<json::Value> values);

// True when the value holds a math node or a text node with a non-blank text.
bool has_meaningful_text(const json::Value& value);

// Reorders the entries by SHA-256(seed, 0, label, 0, entry) and then by the entry itself.
void shuffle(std::vector<std::string>& entries, std::string_view seed, std::string_view label);

// One RichItem copy per id, in the order of ids; "A displayed item does not exist." when an id
// names no item.
Result<std::vector<RichItem>> ordered_items(const std::vector<const RichItem*>& items,
                                            const std::vector<std::string>& ids);
// The same over choice options (no rationale); "A displayed option does not exist.".
Result<std::vector<RichItem>> ordered_choices(const std::vector<ChoiceOption>& options,
                                              const std::vector<std::string>& ids);

}  // namespace varnel::study::cards::questions
