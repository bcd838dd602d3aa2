#include "study/cards/presentation.hpp"

#include <charconv>

#include "study/content/rich_content.hpp"

namespace varnel::study::cards {
namespace {

Unexpected<CommandError> unsupported_identity() {
  return fail("invalid_generated_card", "The Fill in the blank note contains an unsupported active card identity.");
}
Unexpected<CommandError> invalid_mode() {
  return fail("invalid_cloze_mode", "Choose one-at-a-time or all-blanks-together Fill in the blank mode.");
}

Result<json::Value> parse_document(const std::string& text) {
  auto parsed = json::parse_strict(text);
  if (!parsed) return fail(CommandError::serialization("card content", parsed.error()));
  return std::move(*parsed);
}

// The group a one-at-a-time card shows at its review count, without a chosen key.
std::uint32_t rotated_group(const ParsedCloze& parsed, std::int64_t review_count) {
  const auto index = static_cast<std::uint64_t>(review_count > 0 ? review_count : 0);
  return parsed.ordinals[index % parsed.ordinals.size()];
}

// "cloze:" and a decimal group number (an optional leading "+") that the text still has.
std::optional<std::uint32_t> keyed_group(const ParsedCloze& parsed, std::string_view key) {
  constexpr std::string_view kPrefix = "cloze:";
  if (!key.starts_with(kPrefix)) return std::nullopt;
  std::string_view digits = key.substr(kPrefix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!parsed.answers.contains(value)) return std::nullopt;
  return value;
}

}  // namespace

json::Value plain_text_document(std::string_view text) {
  json::Value content = json::Value::array();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    json::Value paragraph = {{"type", "paragraph"}};
    if (!line.empty()) {
      paragraph["content"] = json::Value::array({json::Value{{"type", "text"}, {"text", std::string(line)}}});
    }
    content.push_back(std::move(paragraph));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return json::Value{{"type", "doc"}, {"content", std::move(content)}};
}

Result<RenderedCardPresentation> render_projected_presentation(const ProjectedCardSource& source) {
  if (source.note_type == kNoteTypeBasic) {
    auto front = VARNEL_TRY(parse_document(source.front_doc));
    auto back = VARNEL_TRY(parse_document(source.back_doc));
    if (source.direction == kDirectionForward) {
      return RenderedCardPresentation{"basic", "Basic", source.front_text, source.back_text, std::move(front),
                                      std::move(back)};
    }
    if (source.direction == kDirectionReverse) {
      return RenderedCardPresentation{"basic", "Reverse", source.back_text, source.front_text, std::move(back),
                                      std::move(front)};
    }
    return fail("invalid_generated_card", "A Basic note contains an unsupported generated-card direction.");
  }
  if (source.note_type != kNoteTypeCloze) return unsupported_identity();
  if (source.direction != kDirectionForward || source.template_ordinal != 0) return unsupported_identity();
  const bool all_together = source.cloze_mode == cloze_mode_text(ClozeMode::kAllTogether);
  if (!all_together && source.cloze_mode != cloze_mode_text(ClozeMode::kOneAtATime)) return invalid_mode();
  const auto parsed = VARNEL_TRY(parse_cloze(source.cloze_source));

  std::optional<std::uint32_t> target;
  if (!all_together) {
    if (source.presentation_key) {
      if (*source.presentation_key == "cloze:all") {
        return fail("invalid_cloze_variant",
                    "This Fill in the blank card is not configured to hide every blank together.");
      }
      target = keyed_group(parsed, *source.presentation_key);
      if (!target) {
        return fail("invalid_cloze_variant", "The selected Fill in the blank presentation no longer exists.");
      }
    } else {
      target = rotated_group(parsed, source.review_count);
    }
  }
  RenderedCardPresentation out;
  out.kind = "cloze";
  out.question_text = render_cloze_question(parsed.segments, target);
  out.answer_text = render_cloze_answer(parsed, target);
  if (all_together) {
    out.label = "Fill in the blank \u00b7 all blanks";
  } else {
    const std::size_t groups = parsed.ordinals.size();
    out.label = "Fill in the blank \u00b7 " + std::to_string(groups) + " alternating " +
                (groups == 1 ? "blank" : "blanks");
  }
  out.question_doc = plain_text_document(out.question_text);
  out.answer_doc = plain_text_document(out.answer_text);
  return out;
}

Result<std::optional<std::string>> projected_presentation_variant(std::string_view note_type,
                                                                   std::string_view cloze_source,
                                                                   std::string_view cloze_mode,
                                                                   std::int64_t review_count) {
  if (note_type != kNoteTypeCloze) return std::optional<std::string>();
  if (cloze_mode == cloze_mode_text(ClozeMode::kAllTogether)) return std::optional<std::string>("cloze:all");
  if (cloze_mode != cloze_mode_text(ClozeMode::kOneAtATime)) return invalid_mode();
  const auto parsed = VARNEL_TRY(parse_cloze(cloze_source));
  return std::optional<std::string>("cloze:" + std::to_string(rotated_group(parsed, review_count)));
}

namespace {

CardDraftPreviewDto card_draft_preview(std::string key, std::string label, RenderedCardPresentation rendered) {
  return CardDraftPreviewDto{std::move(key),
                             std::move(label),
                             std::move(rendered.label),
                             std::move(rendered.question_doc),
                             std::move(rendered.answer_doc),
                             std::move(rendered.question_text),
                             std::move(rendered.answer_text)};
}

}  // namespace

Result<std::vector<CardDraftPreviewDto>> preview_card_draft(const PreviewCardDraftInput& input) {
  std::vector<CardDraftPreviewDto> previews;
  if (const auto* basic = std::get_if<BasicCardDraftPreviewInput>(&input)) {
    const auto content = VARNEL_TRY(rich_content::validate_content(basic->front_doc, basic->back_doc, "", ""));
    ProjectedCardSource source{std::string(kDirectionForward), std::string(kNoteTypeBasic), content.question_json,
                               content.answer_json, content.question_text, content.answer_text, "",
                               std::string(cloze_mode_text(ClozeMode::kOneAtATime)), 0, 0, std::nullopt};
    previews.push_back(card_draft_preview("forward", "Forward", VARNEL_TRY(render_projected_presentation(source))));
    if (basic->reverse_enabled) {
      source.direction = kDirectionReverse;
      previews.push_back(card_draft_preview("reverse", "Reverse", VARNEL_TRY(render_projected_presentation(source))));
    }
    return previews;
  }
  const auto& cloze = std::get<ClozeCardDraftPreviewInput>(input);
  const auto parsed = VARNEL_TRY(parse_cloze(cloze.cloze_source));
  std::vector<std::pair<std::string, std::string>> presentations;
  if (cloze.cloze_mode == ClozeMode::kAllTogether) {
    presentations.emplace_back("cloze:all", "All blanks");
  } else {
    for (std::size_t i = 0; i < parsed.ordinals.size(); ++i) {
      presentations.emplace_back("cloze:" + std::to_string(parsed.ordinals[i]), "Blank group " + std::to_string(i + 1));
    }
  }
  for (auto& [key, label] : presentations) {
    ProjectedCardSource source{std::string(kDirectionForward), std::string(kNoteTypeCloze), "{}", "{}", "", "",
                               cloze.cloze_source, std::string(cloze_mode_text(cloze.cloze_mode)), 0, 0, key};
    previews.push_back(card_draft_preview(key, label, VARNEL_TRY(render_projected_presentation(source))));
  }
  return previews;
}

}  // namespace varnel::study::cards
