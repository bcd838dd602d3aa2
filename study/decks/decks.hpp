#pragma once

// Decks: the learner's named containers of notes and cards. Creating, renaming, archiving and
// reading decks, and the summary every deck screen shows.
//
// Archiving a deck suspends its cards (archive_suspended_at) and takes its notes out of card
// search; unarchiving lifts both. Deck rows carry triggers that raise the library organisation
// revision whenever a deck appears, disappears or changes its archived state, so nothing here
// writes that revision itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"
#include "study/scheduling/study_calendar.hpp"

namespace varnel::library {
class Database;
namespace sqlite {
class Connection;
}
}  // namespace varnel::library

namespace varnel::study::decks {

inline constexpr std::size_t kMaxNameCharacters = 200;
inline constexpr std::size_t kMaxDescriptionCharacters = 2000;

// Draws a new record identifier on the given connection.
using IdGenerator = std::function<Result<std::string>(library::sqlite::Connection&)>;

// What deck operations read besides the library: the clock, the learner's time zone and new
// identifiers.
struct DeckEnvironment {
  Clock clock;
  std::shared_ptr<const scheduling::StudyZoneResolver> zone;
  IdGenerator ids;
};

struct DeckSummaryDto {
  std::string id;
  std::string name;
  std::string description;
  std::int64_t source_note_count = 0;
  std::int64_t generated_card_count = 0;
  std::int64_t studyable_due_count = 0;
  std::optional<std::int64_t> archived_at;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int64_t revision = 1;
  bool operator==(const DeckSummaryDto&) const = default;
};
constexpr auto json_record(json::Tag<DeckSummaryDto>) {
  using R = DeckSummaryDto;
  return json::record<R>("DeckSummaryDto", json::required("id", &R::id), json::required("name", &R::name),
                         json::required("description", &R::description),
                         json::required("sourceNoteCount", &R::source_note_count),
                         json::required("generatedCardCount", &R::generated_card_count),
                         json::required("studyableDueCount", &R::studyable_due_count),
                         json::required("archivedAt", &R::archived_at), json::required("createdAt", &R::created_at),
                         json::required("updatedAt", &R::updated_at), json::required("revision", &R::revision));
}

struct CreateDeckInput {
  std::string name;
  std::optional<std::string> description;
};
constexpr auto json_record(json::Tag<CreateDeckInput>) {
  using R = CreateDeckInput;
  return json::record<R>("CreateDeckInput", json::required("name", &R::name),
                         json::optional("description", &R::description));
}

struct UpdateDeckInput {
  std::string deck_id;
  std::string name;
  std::optional<std::string> description;
  std::int64_t revision = 0;
};
constexpr auto json_record(json::Tag<UpdateDeckInput>) {
  using R = UpdateDeckInput;
  return json::record<R>("UpdateDeckInput", json::required("deckId", &R::deck_id), json::required("name", &R::name),
                         json::optional("description", &R::description), json::required("revision", &R::revision));
}

struct SetDeckArchivedInput {
  std::string deck_id;
  std::int64_t revision = 0;
  bool archived = false;
};
constexpr auto json_record(json::Tag<SetDeckArchivedInput>) {
  using R = SetDeckArchivedInput;
  return json::record<R>("SetDeckArchivedInput", json::required("deckId", &R::deck_id),
                         json::required("revision", &R::revision), json::required("archived", &R::archived));
}

// The trimmed name (1 to 200 characters) or "invalid_deck_name".
Result<std::string> validate_name(std::string_view name);
// The trimmed description (at most 2000 characters, possibly empty) or "invalid_deck_description".
Result<std::string> validate_description(std::string_view description);

// Inside the caller's open transaction: validates, draws an identifier, places the deck after
// every live deck and inserts it. Never begins, commits or rolls back.
Result<DeckSummaryDto> create_deck_in_transaction(library::sqlite::Connection& connection,
                                                  const CreateDeckInput& input, std::int64_t now,
                                                  const IdGenerator& ids);

Result<DeckSummaryDto> create_deck_in_connection(library::sqlite::Connection& connection,
                                                 const CreateDeckInput& input, const DeckEnvironment& env);
Result<DeckSummaryDto> update_deck_in_connection(library::sqlite::Connection& connection,
                                                 const UpdateDeckInput& input, const DeckEnvironment& env);
Result<DeckSummaryDto> set_archived_in_connection(library::sqlite::Connection& connection,
                                                  const SetDeckArchivedInput& input, const DeckEnvironment& env);
// One live deck's summary (archived decks included); "deck_not_found" otherwise. The identifier's
// form is not checked.
Result<DeckSummaryDto> get_deck_from_connection(library::sqlite::Connection& connection, std::string_view deck_id,
                                                const DeckEnvironment& env);
// Every live deck: active before archived, then by position, name (case-insensitive) and age.
Result<std::vector<DeckSummaryDto>> list_decks_from_connection(library::sqlite::Connection& connection,
                                                               const DeckEnvironment& env);

// The commands: each checks its identifier, then runs in one call of the library connection.
Result<DeckSummaryDto> create_deck(const library::Database& database, const CreateDeckInput& input,
                                   const DeckEnvironment& env);
Result<DeckSummaryDto> update_deck(const library::Database& database, const UpdateDeckInput& input,
                                   const DeckEnvironment& env);
Result<DeckSummaryDto> set_deck_archived(const library::Database& database, const SetDeckArchivedInput& input,
                                         const DeckEnvironment& env);
Result<DeckSummaryDto> get_deck(const library::Database& database, std::string_view deck_id,
                                const DeckEnvironment& env);
Result<std::vector<DeckSummaryDto>> list_decks(const library::Database& database, const DeckEnvironment& env);

}  // namespace varnel::study::decks
