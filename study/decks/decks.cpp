#include "study/decks/decks.hpp"

#include <tuple>

#include "library/database/database.hpp"
#include "library/database/sqlite.hpp"
#include "app/foundation/entity_id.hpp"
#include "study/content/text.hpp"
#include "study/practice/studyability.hpp"

namespace varnel::study::decks {
namespace {

using library::sqlite::Connection;
using library::sqlite::ImmediateTransaction;
using scheduling::StudyTimeContext;

constexpr std::string_view kDeckLabel = "deck";

CommandError deck_not_found() { return CommandError("deck_not_found", "That deck no longer exists."); }
CommandError deck_changed() {
  return CommandError("deck_changed", "This deck changed in another window. Reload it and try again.");
}
CommandError invalid_revision() { return CommandError("invalid_revision", "The deck revision is invalid."); }

// The summary of live decks: the deck, its live notes, their live cards that carry the deck's
// own id, and those cards' schedules. ?1 is the instant of the request.
std::string summary_sql(std::string_view where) {
  return "SELECT d.id, d.name, d.description, COUNT(DISTINCT n.id), COUNT(DISTINCT c.id), "
         "COUNT(DISTINCT CASE WHEN " +
         practice::studyable_due_sql("?1") +
         " THEN c.id END), d.archived_at, d.created_at, d.updated_at, d.revision "
         "FROM decks d "
         "LEFT JOIN notes n ON n.deck_id = d.id AND n.deleted_at IS NULL "
         "LEFT JOIN cards c ON c.note_id = n.id AND c.deck_id = d.id AND c.deleted_at IS NULL "
         "LEFT JOIN card_schedules s ON s.card_id = c.id "
         "WHERE d.deleted_at IS NULL" +
         std::string(where) +
         " GROUP BY d.id "
         "ORDER BY (d.archived_at IS NOT NULL), d.sort_order, d.name COLLATE NOCASE, d.created_at";
}

using SummaryRow = std::tuple<std::string, std::string, std::string, std::int64_t, std::int64_t, std::int64_t,
                              std::optional<std::int64_t>, std::int64_t, std::int64_t, std::int64_t>;

DeckSummaryDto to_summary(SummaryRow&& row) {
  auto& [id, name, description, notes, cards, due, archived_at, created_at, updated_at, revision] = row;
  return DeckSummaryDto{std::move(id), std::move(name), std::move(description), notes,     cards, due,
                        archived_at,   created_at,      updated_at,             revision};
}

Result<StudyTimeContext> capture(Connection& connection, const DeckEnvironment& env) {
  return StudyTimeContext::capture(connection, env.clock, env.zone);
}

// Trims, then checks the length in characters.
Result<std::string> trimmed_within(std::string_view text, std::size_t limit, bool allow_empty, std::string_view code,
                                   std::string_view empty_message, std::string_view long_message) {
  const std::string_view trimmed = cards::text::trim_white_space(text);
  if (trimmed.empty() && !allow_empty) return fail(std::string(code), std::string(empty_message));
  if (cards::text::char_count_exceeds(trimmed, limit)) return fail(std::string(code), std::string(long_message));
  return std::string(trimmed);
}

}  // namespace

Result<std::string> validate_name(std::string_view name) {
  return trimmed_within(name, kMaxNameCharacters, false, "invalid_deck_name", "Enter a name for the deck.",
                        "Deck names cannot exceed " + std::to_string(kMaxNameCharacters) + " characters.");
}

Result<std::string> validate_description(std::string_view description) {
  return trimmed_within(description, kMaxDescriptionCharacters, true, "invalid_deck_description", "",
                        "Deck descriptions cannot exceed " + std::to_string(kMaxDescriptionCharacters) +
                            " characters.");
}

Result<DeckSummaryDto> create_deck_in_transaction(Connection& connection, const CreateDeckInput& input,
                                                  std::int64_t now, const IdGenerator& ids) {
  std::string name = VARNEL_TRY(validate_name(input.name));
  std::string description = VARNEL_TRY(validate_description(input.description.value_or("")));
  std::string id = VARNEL_TRY(ids(connection));
  const auto sort_order = VARNEL_TRY(connection.query_one<std::int64_t>(
      "SELECT COALESCE(MAX(sort_order), -1) + 1 FROM decks WHERE deleted_at IS NULL"));
  VARNEL_TRY(connection.execute(
      "INSERT INTO decks (id, name, description, sort_order, created_at, updated_at, revision) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?5, 1)",
      id, name, description, sort_order.value_or(0), now));
  return DeckSummaryDto{std::move(id), std::move(name), std::move(description), 0, 0, 0, std::nullopt, now, now, 1};
}

Result<DeckSummaryDto> create_deck_in_connection(Connection& connection, const CreateDeckInput& input,
                                                 const DeckEnvironment& env) {
  const std::int64_t now = VARNEL_TRY(read_clock(env.clock));
  auto transaction = VARNEL_TRY(ImmediateTransaction::begin(connection));
  DeckSummaryDto created = VARNEL_TRY(create_deck_in_transaction(connection, input, now, env.ids));
  VARNEL_TRY(transaction.commit());
  return created;
}

Result<DeckSummaryDto> update_deck_in_connection(Connection& connection, const UpdateDeckInput& input,
                                                 const DeckEnvironment& env) {
  std::string name = VARNEL_TRY(validate_name(input.name));
  std::string description = VARNEL_TRY(validate_description(input.description.value_or("")));
  if (input.revision < 1) return fail(invalid_revision());
  const std::int64_t now = VARNEL_TRY(read_clock(env.clock));
  VARNEL_TRY(connection.execute(
      "UPDATE decks SET name = ?1, description = ?2, updated_at = ?3, revision = revision + 1 "
      "WHERE id = ?4 AND revision = ?5 AND deleted_at IS NULL",
      name, description, now, input.deck_id, input.revision));
  if (connection.changes() != 1) return fail(deck_changed());
  return get_deck_from_connection(connection, input.deck_id, env);
}

Result<DeckSummaryDto> set_archived_in_connection(Connection& connection, const SetDeckArchivedInput& input,
                                                  const DeckEnvironment& env) {
  if (input.revision < 1) return fail(invalid_revision());
  const std::int64_t now = VARNEL_TRY(read_clock(env.clock));
  auto transaction = VARNEL_TRY(ImmediateTransaction::begin(connection));
  const auto stored = VARNEL_TRY(connection.query_one<std::int64_t, std::optional<std::int64_t>>(
      "SELECT revision, archived_at FROM decks WHERE id = ?1 AND deleted_at IS NULL", input.deck_id));
  if (!stored) return fail(deck_not_found());
  const auto& [revision, archived_at] = *stored;
  if (revision != input.revision) return fail(deck_changed());
  if (input.archived != archived_at.has_value()) {
    const std::optional<std::int64_t> stamp = input.archived ? std::optional<std::int64_t>(now) : std::nullopt;
    VARNEL_TRY(connection.execute(
        "UPDATE decks SET archived_at = ?1, updated_at = ?2, revision = revision + 1 "
        "WHERE id = ?3 AND revision = ?4 AND deleted_at IS NULL",
        stamp, now, input.deck_id, input.revision));
    if (connection.changes() != 1) return fail(deck_changed());
    VARNEL_TRY(connection.execute(
        "UPDATE cards SET archive_suspended_at = ?1, updated_at = ?2 WHERE deck_id = ?3 AND deleted_at IS NULL",
        stamp, now, input.deck_id));
    if (input.archived) {
      VARNEL_TRY(connection.execute("DELETE FROM card_search_fts WHERE deck_id = ?1", input.deck_id));
    } else {
      // The index row of a note is keyed by the note's rowid; replacing it picks up the note's
      // current text and tags.
      VARNEL_TRY(connection.execute(
          "INSERT OR REPLACE INTO card_search_fts (rowid, note_id, deck_id, question, answer, tags) "
          "SELECT n.rowid, n.id, n.deck_id, n.front_text, n.back_text, COALESCE(("
          "  SELECT group_concat(t.name, ' ') FROM note_tags nt JOIN tags t ON t.id = nt.tag_id "
          "  WHERE nt.note_id = n.id), '') "
          "FROM notes n WHERE n.deck_id = ?1 AND n.deleted_at IS NULL",
          input.deck_id));
    }
  }
  VARNEL_TRY(transaction.commit());
  return get_deck_from_connection(connection, input.deck_id, env);
}

Result<DeckSummaryDto> get_deck_from_connection(Connection& connection, std::string_view deck_id,
                                                const DeckEnvironment& env) {
  const StudyTimeContext context = VARNEL_TRY(capture(connection, env));
  auto row = VARNEL_TRY(connection.query_one<std::string, std::string, std::string, std::int64_t, std::int64_t,
                                             std::int64_t, std::optional<std::int64_t>, std::int64_t, std::int64_t,
                                             std::int64_t>(summary_sql(" AND d.id = ?2"), context.now, deck_id));
  if (!row) return fail(deck_not_found());
  return to_summary(std::move(*row));
}

Result<std::vector<DeckSummaryDto>> list_decks_from_connection(Connection& connection, const DeckEnvironment& env) {
  const StudyTimeContext context = VARNEL_TRY(capture(connection, env));
  auto rows = VARNEL_TRY(connection.query_all<std::string, std::string, std::string, std::int64_t, std::int64_t,
                                              std::int64_t, std::optional<std::int64_t>, std::int64_t, std::int64_t,
                                              std::int64_t>(summary_sql(""), context.now));
  std::vector<DeckSummaryDto> decks;
  decks.reserve(rows.size());
  for (auto& row : rows) decks.push_back(to_summary(std::move(row)));
  return decks;
}

Result<DeckSummaryDto> create_deck(const library::Database& database, const CreateDeckInput& input,
                                   const DeckEnvironment& env) {
  return database.with_connection(
      [&](Connection& connection) { return create_deck_in_connection(connection, input, env); });
}

Result<DeckSummaryDto> update_deck(const library::Database& database, const UpdateDeckInput& input,
                                   const DeckEnvironment& env) {
  VARNEL_TRY(validate_entity_id(input.deck_id, kDeckLabel));
  return database.with_connection(
      [&](Connection& connection) { return update_deck_in_connection(connection, input, env); });
}

Result<DeckSummaryDto> set_deck_archived(const library::Database& database, const SetDeckArchivedInput& input,
                                         const DeckEnvironment& env) {
  VARNEL_TRY(validate_entity_id(input.deck_id, kDeckLabel));
  return database.with_connection(
      [&](Connection& connection) { return set_archived_in_connection(connection, input, env); });
}

Result<DeckSummaryDto> get_deck(const library::Database& database, std::string_view deck_id,
                                const DeckEnvironment& env) {
  VARNEL_TRY(validate_entity_id(deck_id, kDeckLabel));
  return database.with_connection(
      [&](Connection& connection) { return get_deck_from_connection(connection, deck_id, env); });
}

Result<std::vector<DeckSummaryDto>> list_decks(const library::Database& database, const DeckEnvironment& env) {
  return database.with_connection([&](Connection& connection) { return list_decks_from_connection(connection, env); });
}

}  // namespace varnel::study::decks
