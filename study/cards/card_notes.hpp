#pragma once

// Basic and Fill-in-the-blank notes from the card editor: preparing the editor's content into
// validated sides, stored columns and card identities, synchronising a note's cards, and creating,
// updating and loading notes. A save is one immediate transaction; the reply is the note as
// stored, loaded after the commit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "study/cards/presentation.hpp"
#include "study/content/rich_content.hpp"
#include "study/drafts/editor_drafts.hpp"

namespace varnel::library {
class Database;
namespace sqlite {
class Connection;
}
}  // namespace varnel::library

namespace varnel::study::cards {

// ---------------------------------------------------------------------------------------------
// Card identities of a note

// Makes the note's cards match `specs` inside the caller's transaction: required cards are
// created (with a new schedule), revived or moved to `deck_id`; other live cards are soft-deleted.
Result<void> sync_generated_cards(library::sqlite::Connection& connection, std::string_view note_id,
                                  std::string_view deck_id, const std::vector<GeneratedCardSpec>& specs,
                                  std::int64_t now);

// ---------------------------------------------------------------------------------------------
// Preparing a note

struct BasicNoteDraft {
  json::Value front_doc;
  json::Value back_doc;
  bool reverse_enabled = false;
};
struct ClozeNoteDraft {
  std::string cloze_source;
  ClozeMode cloze_mode = ClozeMode::kOneAtATime;
};
using CardNoteDraft = std::variant<BasicNoteDraft, ClozeNoteDraft>;

struct PreparedGeneratedNote {
  std::string note_type;
  std::string cloze_source;
  std::string cloze_mode;
  rich_content::ValidatedContent content;
  std::vector<GeneratedCardSpec> card_specs;
  bool reverse_enabled = false;
};

Result<PreparedGeneratedNote> prepare_card_note(const CardNoteDraft& draft);

// The note's asset ids: both sides merged, ascending, each once.
std::vector<std::string> content_asset_ids(const rich_content::ValidatedContent& content);

// ---------------------------------------------------------------------------------------------
// Command records

// One record per note type and operation: the create inputs have no note id and no revision, the
// update inputs require both.
template <bool kUpdate>
struct BasicNoteInput {
  static constexpr bool kIsUpdate = kUpdate;
  std::string note_id;
  std::string deck_id;
  std::int64_t revision = 0;
  bool reverse_enabled = false;
  json::Value front_doc;
  json::Value back_doc;
  std::vector<std::string> tags;
  bool allow_duplicate = false;
  std::optional<std::string> asset_draft_id;
  std::optional<drafts::EditorDraftCommitRef> editor_draft;
};
template <bool kUpdate>
struct ClozeNoteInput {
  static constexpr bool kIsUpdate = kUpdate;
  std::string note_id;
  std::string deck_id;
  std::int64_t revision = 0;
  std::string cloze_source;
  ClozeMode cloze_mode = ClozeMode::kOneAtATime;
  std::vector<std::string> tags;
  bool allow_duplicate = false;
  std::optional<std::string> asset_draft_id;
  std::optional<drafts::EditorDraftCommitRef> editor_draft;
};

using CreateBasicNoteInput = BasicNoteInput<false>;
using CreateClozeNoteInput = ClozeNoteInput<false>;
using UpdateBasicNoteInput = BasicNoteInput<true>;
using UpdateClozeNoteInput = ClozeNoteInput<true>;

// The fields of a note input: the update's note id and revision around the deck, the note type's
// own fields, then the options every save takes.
template <class R, class... Own>
constexpr auto note_input_record(std::string_view name, Own... own) {
  const auto options = std::tuple(json::defaulted("tags", &R::tags).refusing_null(),
                                  json::defaulted("allowDuplicate", &R::allow_duplicate).refusing_null(),
                                  json::optional("assetDraftId", &R::asset_draft_id),
                                  json::optional("editorDraft", &R::editor_draft));
  const auto lead = [] {
    if constexpr (R::kIsUpdate) {
      return std::tuple(json::required("noteId", &R::note_id), json::required("deckId", &R::deck_id),
                        json::required("revision", &R::revision));
    } else {
      return std::tuple(json::required("deckId", &R::deck_id));
    }
  }();
  return std::apply([name](auto... fields) { return json::record<R>(name, fields...); },
                    std::tuple_cat(lead, std::tuple(own...), options));
}

template <bool kUpdate>
constexpr auto json_record(json::Tag<BasicNoteInput<kUpdate>>) {
  using R = BasicNoteInput<kUpdate>;
  return note_input_record<R>(kUpdate ? "UpdateBasicCardNoteInput" : "CreateBasicCardNoteInput",
                              json::defaulted("reverseEnabled", &R::reverse_enabled).refusing_null(),
                              json::required("frontDoc", &R::front_doc), json::required("backDoc", &R::back_doc));
}
template <bool kUpdate>
constexpr auto json_record(json::Tag<ClozeNoteInput<kUpdate>>) {
  using R = ClozeNoteInput<kUpdate>;
  return note_input_record<R>(kUpdate ? "UpdateClozeCardNoteInput" : "CreateClozeCardNoteInput",
                              json::required("clozeSource", &R::cloze_source),
                              json::defaulted("clozeMode", &R::cloze_mode).refusing_null());
}

using CreateCardNoteInput = std::variant<CreateBasicNoteInput, CreateClozeNoteInput>;
constexpr auto json_union(json::Tag<CreateCardNoteInput>) {
  return json::tagged_union<CreateCardNoteInput>("CreateCardNoteInput", "cardType", {"basic", "cloze"});
}
using UpdateCardNoteInput = std::variant<UpdateBasicNoteInput, UpdateClozeNoteInput>;
constexpr auto json_union(json::Tag<UpdateCardNoteInput>) {
  return json::tagged_union<UpdateCardNoteInput>("UpdateCardNoteInput", "cardType", {"basic", "cloze"});
}

// ---------------------------------------------------------------------------------------------
// The saved note

struct AssetDto {
  std::string id;
  std::string original_filename;
  std::string mime_type;
  std::int64_t byte_size = 0;
  std::int64_t created_at = 0;
};
constexpr auto json_record(json::Tag<AssetDto>) {
  using R = AssetDto;
  return json::record<R>("AssetDto", json::required("id", &R::id),
                         json::required("originalFilename", &R::original_filename),
                         json::required("mimeType", &R::mime_type), json::required("byteSize", &R::byte_size),
                         json::required("createdAt", &R::created_at));
}

struct BasicCardNoteDto {
  std::string note_id;
  std::string deck_id;
  json::Value front_doc;
  json::Value back_doc;
  std::string front_text;
  std::string back_text;
  bool reverse_enabled = false;
  std::vector<AssetDto> assets;
  std::vector<std::string> tags;
  std::int64_t generated_card_count = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int64_t revision = 0;
};
constexpr auto json_record(json::Tag<BasicCardNoteDto>) {
  using R = BasicCardNoteDto;
  return json::record<R>(
      "BasicCardNoteDto", json::required("noteId", &R::note_id), json::required("deckId", &R::deck_id),
      json::required("frontDoc", &R::front_doc), json::required("backDoc", &R::back_doc),
      json::required("frontText", &R::front_text), json::required("backText", &R::back_text),
      json::required("reverseEnabled", &R::reverse_enabled), json::required("assets", &R::assets),
      json::required("tags", &R::tags), json::required("generatedCardCount", &R::generated_card_count),
      json::required("createdAt", &R::created_at), json::required("updatedAt", &R::updated_at),
      json::required("revision", &R::revision));
}
struct ClozeCardNoteDto {
  std::string note_id;
  std::string deck_id;
  std::string cloze_source;
  std::string cloze_mode;
  std::vector<std::string> tags;
  std::int64_t generated_card_count = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int64_t revision = 0;
};
inline constexpr std::string_view kClozeModeChoices[] = {"one_at_a_time", "all_together"};
constexpr auto json_record(json::Tag<ClozeCardNoteDto>) {
  using R = ClozeCardNoteDto;
  return json::record<R>(
      "ClozeCardNoteDto", json::required("noteId", &R::note_id), json::required("deckId", &R::deck_id),
      json::required("clozeSource", &R::cloze_source),
      json::required("clozeMode", &R::cloze_mode).one_of(kClozeModeChoices), json::required("tags", &R::tags),
      json::required("generatedCardCount", &R::generated_card_count), json::required("createdAt", &R::created_at),
      json::required("updatedAt", &R::updated_at), json::required("revision", &R::revision));
}
using CardNoteDto = std::variant<BasicCardNoteDto, ClozeCardNoteDto>;
constexpr auto json_union(json::Tag<CardNoteDto>) {
  return json::tagged_union<CardNoteDto>("CardNoteDto", "cardType", {"basic", "cloze"});
}

// The note as the editor opens it, on a connection the caller holds.
Result<CardNoteDto> hydrate_card_note(library::sqlite::Connection& connection, std::string_view note_id);
Result<CardNoteDto> get_card_note(const library::Database& database, const std::string& note_id);

Result<CardNoteDto> create_card_note(const library::Database& database, const CreateCardNoteInput& input);
Result<CardNoteDto> update_card_note(const library::Database& database, const UpdateCardNoteInput& input);

// ---------------------------------------------------------------------------------------------
// Helpers shared by the note writers

// "deck_not_found" unless the deck exists and is neither deleted nor archived.
Result<void> ensure_active_deck(library::sqlite::Connection& connection, std::string_view deck_id);
// The note's asset links follow its validated content.
Result<void> replace_note_assets(library::sqlite::Connection& connection, std::string_view note_id,
                                 const rich_content::ValidatedContent& content);

}  // namespace varnel::study::cards
