#pragma once

// Note types, card identities and the rendering of a Basic or Fill-in-the-blank card into what
// the learner sees. Rendering is pure: the caller passes the rows it loaded; nothing is stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "study/cards/cloze.hpp"

namespace varnel::study::cards {

inline constexpr std::string_view kNoteTypeBasic = "basic";
inline constexpr std::string_view kNoteTypeCloze = "cloze";
inline constexpr std::string_view kDirectionForward = "forward";
inline constexpr std::string_view kDirectionReverse = "reverse";

enum class ClozeMode { kOneAtATime, kAllTogether };
inline constexpr std::string_view kClozeModeTexts[] = {"one_at_a_time", "all_together"};
constexpr auto json_enum(json::Tag<ClozeMode>) {
  return json::enumeration<ClozeMode>("ClozeMode", kClozeModeTexts);
}
inline std::string_view cloze_mode_text(ClozeMode mode) {
  return kClozeModeTexts[static_cast<int>(mode)];
}

// One card a note must own, identified within the note.
struct GeneratedCardSpec {
  std::string_view direction;
  std::int64_t template_ordinal = 0;
  bool operator==(const GeneratedCardSpec&) const = default;
};

// What a stored card renders from: its card, note and schedule rows.
struct ProjectedCardSource {
  std::string direction;
  std::string note_type;
  std::string front_doc;
  std::string back_doc;
  std::string front_text;
  std::string back_text;
  std::string cloze_source;
  std::string cloze_mode;
  std::int64_t template_ordinal = 0;
  std::int64_t review_count = 0;
  std::optional<std::string> presentation_key;
};

struct RenderedCardPresentation {
  std::string kind;  // "basic" or "cloze"
  std::string label;
  std::string question_text;
  std::string answer_text;
  json::Value question_doc;
  json::Value answer_doc;
};

// A rich card document with one paragraph per line of the text.
json::Value plain_text_document(std::string_view text);

Result<RenderedCardPresentation> render_projected_presentation(const ProjectedCardSource& source);

// The presentation key a review at `review_count` shows: none for other note types, "cloze:all"
// for an all-together note, "cloze:<group>" for a one-at-a-time note.
Result<std::optional<std::string>> projected_presentation_variant(std::string_view note_type,
                                                                   std::string_view cloze_source,
                                                                   std::string_view cloze_mode,
                                                                   std::int64_t review_count);

// ---------------------------------------------------------------------------------------------
// Previews of an unsaved note

struct BasicCardDraftPreviewInput {
  bool reverse_enabled = false;
  json::Value front_doc;
  json::Value back_doc;
};
constexpr auto json_record(json::Tag<BasicCardDraftPreviewInput>) {
  using R = BasicCardDraftPreviewInput;
  return json::record<R>("BasicCardDraftPreviewInput", json::defaulted("reverseEnabled", &R::reverse_enabled),
                         json::required("frontDoc", &R::front_doc), json::required("backDoc", &R::back_doc));
}
struct ClozeCardDraftPreviewInput {
  std::string cloze_source;
  ClozeMode cloze_mode = ClozeMode::kOneAtATime;
};
constexpr auto json_record(json::Tag<ClozeCardDraftPreviewInput>) {
  using R = ClozeCardDraftPreviewInput;
  return json::record<R>("ClozeCardDraftPreviewInput", json::required("clozeSource", &R::cloze_source),
                         json::defaulted("clozeMode", &R::cloze_mode));
}
using PreviewCardDraftInput = std::variant<BasicCardDraftPreviewInput, ClozeCardDraftPreviewInput>;
constexpr auto json_union(json::Tag<PreviewCardDraftInput>) {
  return json::tagged_union<PreviewCardDraftInput>("PreviewCardDraftInput", "cardType", {"basic", "cloze"});
}

struct CardDraftPreviewDto {
  std::string presentation_key;
  std::string presentation_label;
  std::string card_label;
  json::Value front_doc;
  json::Value back_doc;
  std::string front_text;
  std::string back_text;
};
constexpr auto json_record(json::Tag<CardDraftPreviewDto>) {
  using R = CardDraftPreviewDto;
  return json::record<R>("CardDraftPreviewDto", json::required("presentationKey", &R::presentation_key),
                         json::required("presentationLabel", &R::presentation_label),
                         json::required("cardLabel", &R::card_label), json::required("frontDoc", &R::front_doc),
                         json::required("backDoc", &R::back_doc), json::required("frontText", &R::front_text),
                         json::required("backText", &R::back_text));
}

Result<std::vector<CardDraftPreviewDto>> preview_card_draft(const PreviewCardDraftInput& input);

}  // namespace varnel::study::cards
