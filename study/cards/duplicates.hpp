#pragma once

// When two cards are the same card. A note stores a short fingerprint of its normalised question
// and answer texts (duplicate_hash) that narrows the search to a few rows of a deck; the decision
// is taken on the exact identity: the normalised texts and the managed media of each side in
// document order, so that the same words with different pictures are different cards.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::library {
class Database;
namespace sqlite {
class Connection;
}
}  // namespace varnel::library

namespace varnel::study::cards {

// White space collapsed, then Unicode's default full lower-case mapping.
std::string normalize_text(std::string_view text);

std::pair<std::string, std::string> normalized_pair(std::string_view question, std::string_view answer);

// 64-bit FNV-1a over the normalised question, one byte 0xFF and the normalised answer, as 16
// lowercase hexadecimal digits.
std::string duplicate_hash(std::string_view normalized_question, std::string_view normalized_answer);

// Both texts non-blank: only such pairs are compared.
bool duplicate_checkable(std::string_view question, std::string_view answer);

enum class ManagedNodeKind { kImage, kAudio, kVideo };

struct ManagedNodeIdentity {
  std::string asset_id;
  ManagedNodeKind kind = ManagedNodeKind::kImage;
  auto operator<=>(const ManagedNodeIdentity&) const = default;
};

struct DuplicateIdentity {
  std::string normalized_front;
  std::string normalized_back;
  std::vector<ManagedNodeIdentity> front_media;
  std::vector<ManagedNodeIdentity> back_media;
  auto operator<=>(const DuplicateIdentity&) const = default;
};

// Appends the managed media nodes of the value, depth first through "content" only.
Result<void> visit(const json::Value& value, std::vector<ManagedNodeIdentity>& nodes);
Result<std::vector<ManagedNodeIdentity>> managed_nodes(const json::Value& document);

Result<DuplicateIdentity> from_serialized_documents(std::string_view question_json, std::string_view answer_json,
                                                    std::string_view question_text, std::string_view answer_text);

// Whether the deck holds a live note (other than `excluded_note_id`) with an equal identity.
Result<bool> has_exact_duplicate(library::sqlite::Connection& connection, std::string_view deck_id,
                                 std::string_view hash, const DuplicateIdentity& identity,
                                 const std::optional<std::string>& excluded_note_id);

// Gives the live Basic and Fill-in-the-blank notes of the deck that have no fingerprint yet (rows
// written before fingerprints were stored) theirs, so that a duplicate check reads only the rows
// that share the fingerprint instead of parsing every such note on every save.
Result<void> fill_missing_duplicate_hashes(library::sqlite::Connection& connection, std::string_view deck_id);

// ---------------------------------------------------------------------------------------------
// The editor's warning before a save: notes of a deck with the same normalised texts

struct DuplicateCheckInput {
  std::string deck_id;
  std::string front_text;
  std::string back_text;
  std::optional<std::string> exclude_note_id;
};
constexpr auto json_record(json::Tag<DuplicateCheckInput>) {
  using R = DuplicateCheckInput;
  return json::record<R>("DuplicateCheckInput", json::required("deckId", &R::deck_id),
                         json::required("frontText", &R::front_text), json::required("backText", &R::back_text),
                         json::optional("excludeNoteId", &R::exclude_note_id));
}

struct DuplicateCardDto {
  std::string note_id;
  std::string deck_id;
  std::string front_text;
  std::string back_text;
};
constexpr auto json_record(json::Tag<DuplicateCardDto>) {
  using R = DuplicateCardDto;
  return json::record<R>("DuplicateCardDto", json::required("noteId", &R::note_id),
                         json::required("deckId", &R::deck_id), json::required("frontText", &R::front_text),
                         json::required("backText", &R::back_text));
}

inline constexpr std::size_t kDuplicateListLimit = 20;

// Live notes of the deck whose normalised texts equal the given ones, newest first, at most `limit`.
Result<std::vector<DuplicateCardDto>> exact_duplicates(library::sqlite::Connection& connection, std::string_view deck_id,
                                                       std::string_view hash, std::string_view normalized_question,
                                                       std::string_view normalized_answer,
                                                       const std::optional<std::string>& excluded_note_id,
                                                       std::size_t limit);

Result<std::vector<DuplicateCardDto>> find_duplicate_cards(const library::Database& database,
                                                           const DuplicateCheckInput& input);

}  // namespace varnel::study::cards
