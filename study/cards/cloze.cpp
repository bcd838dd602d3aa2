#include "study/cards/cloze.hpp"

#include <algorithm>

#include "study/content/text.hpp"

namespace varnel::study::cards {
namespace {

Unexpected<CommandError> marker_error() {
  return fail("invalid_cloze_marker",
              "A fill-in-the-blank marker is incomplete or nested. Select text and use Mark as blank "
              "instead of typing marker braces manually.");
}

void append_text(ParsedCloze& parsed, std::string_view piece) {
  if (piece.empty()) return;
  parsed.statement_text.append(piece);
  if (!parsed.segments.empty()) {
    if (auto* last = std::get_if<ClozeText>(&parsed.segments.back())) {
      last->text.append(piece);
      return;
    }
  }
  parsed.segments.emplace_back(ClozeText{std::string(piece)});
}

// The group number between "{{c" and "::": ASCII digits whose value lies in 1..10000.
std::optional<std::uint32_t> group_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (value < 1 || value > kMaxClozeGroup) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<ParsedCloze> parse_cloze(std::string_view text) {
  if (text::trim_white_space(text).empty() || text::char_count_exceeds(text, kMaxClozeChars)) {
    return fail("invalid_cloze_text", "Fill-in-the-blank text must contain 1 to 200000 characters.");
  }
  ParsedCloze parsed;
  std::string_view rest = text;
  for (;;) {
    const std::size_t start = rest.find("{{c");
    if (start == std::string_view::npos) break;
    const std::string_view prefix = rest.substr(0, start);
    if (prefix.find("}}") != std::string_view::npos) return marker_error();
    append_text(parsed, prefix);

    const std::string_view after_open = rest.substr(start + 3);
    const std::size_t separator = after_open.find("::");
    if (separator == std::string_view::npos) return marker_error();
    const auto group = group_number(after_open.substr(0, separator));
    if (!group) return marker_error();

    const std::string_view after_separator = after_open.substr(separator + 2);
    const std::size_t close = after_separator.find("}}");
    if (close == std::string_view::npos) return marker_error();
    const std::string_view raw_answer = after_separator.substr(0, close);
    const std::string_view answer = text::trim_white_space(raw_answer);
    if (answer.empty() || raw_answer.find("{{") != std::string_view::npos) return marker_error();

    auto& group_answers = parsed.answers[*group];
    group_answers.emplace_back(answer);
    parsed.segments.emplace_back(ClozeBlank{std::string(answer), *group});
    parsed.statement_text.append(answer);
    rest = after_separator.substr(close + 2);
  }
  if (rest.find("{{") != std::string_view::npos || rest.find("}}") != std::string_view::npos) {
    return marker_error();
  }
  append_text(parsed, rest);
  if (parsed.answers.empty()) {
    return fail("missing_cloze_blank", "Mark at least one word or phrase as a blank.");
  }
  for (const auto& [group, _] : parsed.answers) parsed.ordinals.push_back(group);
  return parsed;
}

std::string render_cloze_question(const std::vector<ClozeSegment>& segments,
                                  std::optional<std::uint32_t> target) {
  std::string out;
  for (const auto& segment : segments) {
    if (const auto* piece = std::get_if<ClozeText>(&segment)) {
      out += piece->text;
    } else {
      const auto& blank = std::get<ClozeBlank>(segment);
      out += (!target || *target == blank.group) ? "[\u2026]" : blank.answer;
    }
  }
  return out;
}

std::string render_cloze_answer(const ParsedCloze& parsed, std::optional<std::uint32_t> target) {
  std::vector<const std::string*> shown;
  for (const auto& [group, list] : parsed.answers) {
    if (target && *target != group) continue;
    for (const auto& answer : list) shown.push_back(&answer);
  }
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) out += " \u00b7 ";
    out += *shown[i];
  }
  out += "\n\nComplete statement: ";
  out += parsed.statement_text;
  return out;
}

}  // namespace varnel::study::cards
