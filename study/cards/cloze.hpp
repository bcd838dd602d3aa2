#pragma once

// Fill-in-the-blank text: a statement with blanks written inline as "{{c<number>::<answer>}}".
// Blanks that share a number form one group, hidden and revealed together. Parsing is pure and
// runs again wherever the stored text is shown.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/error.hpp"

namespace varnel::study::cards {

inline constexpr std::size_t kMaxClozeChars = 200000;
inline constexpr std::uint32_t kMaxClozeGroup = 10000;

struct ClozeText {
  std::string text;  // exactly as written, white space included
  bool operator==(const ClozeText&) const = default;
};
struct ClozeBlank {
  std::string answer;  // trimmed of Unicode white space
  std::uint32_t group = 0;
  bool operator==(const ClozeBlank&) const = default;
};
using ClozeSegment = std::variant<ClozeText, ClozeBlank>;

struct ParsedCloze {
  std::vector<ClozeSegment> segments;                          // two texts are never adjacent
  std::vector<std::uint32_t> ordinals;                         // distinct groups, ascending
  std::map<std::uint32_t, std::vector<std::string>> answers;  // per group, in text order
  std::string statement_text;                                  // every blank replaced by its answer
};

Result<ParsedCloze> parse_cloze(std::string_view text);

// The statement with the target group (every group when absent) shown as "[…]".
std::string render_cloze_question(const std::vector<ClozeSegment>& segments,
                                  std::optional<std::uint32_t> target);

// The hidden answers joined with " · ", then the complete statement.
std::string render_cloze_answer(const ParsedCloze& parsed, std::optional<std::uint32_t> target);

}  // namespace varnel::study::cards
