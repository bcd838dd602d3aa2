#pragma once

// Tags on notes, and the text rules shared by tags and duplicate detection: White_Space
// collapsing and Unicode's default full lower-case mapping.
//
// The storage operations run inside the caller's immediate transaction on the library
// connection; they open, commit and roll back nothing themselves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::library {
class Database;
namespace sqlite {
class Connection;
}
}  // namespace varnel::library

namespace varnel::study::cards {

inline constexpr std::size_t kMaxTagsPerNote = 32;
inline constexpr std::size_t kMaxTagChars = 64;

// Unicode's default full lower-case mapping (no locale tailoring).
std::string lower_case(std::string_view text);

struct ValidatedTag {
  std::string name;             // white space collapsed, letter case kept
  std::string normalized_name;  // the lower-case form: the tag's identity
  bool operator==(const ValidatedTag&) const = default;
};

// In order of first occurrence; later entries with an equal normalized name are dropped.
Result<std::vector<ValidatedTag>> validate_tags(const std::vector<std::string>& names);

// The names of a U+001F-joined list, empty pieces dropped.
std::vector<std::string> split_tags(std::string_view joined);

Result<std::vector<std::string>> resolve_tag_ids(library::sqlite::Connection& connection,
                                                 const std::vector<ValidatedTag>& tags, std::int64_t now);
Result<std::vector<std::string>> find_existing_tag_ids(library::sqlite::Connection& connection,
                                                       const std::vector<ValidatedTag>& tags);
// The note carries exactly these tags afterwards; tags nothing uses any more are removed.
Result<void> replace_note_tags(library::sqlite::Connection& connection, std::string_view note_id,
                               const std::vector<ValidatedTag>& tags, std::int64_t now);
Result<void> cleanup_unused_tags(library::sqlite::Connection& connection);

// ---------------------------------------------------------------------------------------------
// Notes chosen in the card browser

// The distinct ids, ascending; each must be an identifier, and there must be 1 to `limit` of them.
// `action` begins the refusal of too many ("Change tags on at most 10000 cards at one time.").
Result<std::vector<std::string>> validate_note_ids_for_action(std::vector<std::string> note_ids, std::size_t limit,
                                                              std::string_view action);
// "card_not_found" unless the note is live in a live, unarchived deck.
Result<void> ensure_active_note(library::sqlite::Connection& connection, std::string_view note_id);

struct BulkTagCardsInput {
  std::vector<std::string> note_ids;
  std::vector<std::string> tags;
  std::string mode;  // "add" or "remove"
};
inline constexpr std::string_view kTagChangeModes[] = {"add", "remove"};
constexpr auto json_record(json::Tag<BulkTagCardsInput>) {
  using R = BulkTagCardsInput;
  return json::record<R>("BulkTagCardsInput", json::required("noteIds", &R::note_ids), json::required("tags", &R::tags),
                         json::required("mode", &R::mode).validated_one_of(kTagChangeModes));
}
struct BulkActionResultDto {
  std::int64_t affected_count = 0;
};
constexpr auto json_record(json::Tag<BulkActionResultDto>) {
  using R = BulkActionResultDto;
  return json::record<R>("BulkActionResultDto", json::required("affectedCount", &R::affected_count));
}

// Adds the tags to, or removes them from, every selected note in one transaction. Tagging is not
// an edit: the notes' revisions and times stay.
Result<BulkActionResultDto> bulk_tag_cards(const library::Database& database, const BulkTagCardsInput& input);

}  // namespace varnel::study::cards
