#pragma once

// Subjects: the rows of document_collections, which the deck library shows as deck folders. The
// row operations here run on the caller's connection, inside its transaction when they write,
// and never commit. Row operations answer a RowOutcome instead of failing, so each caller turns
// a missing or changed row into its own error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"
#include "study/decks/decks.hpp"

namespace varnel::study::subjects {

inline constexpr std::int64_t kMaxSubjects = 500;
inline constexpr std::int64_t kOrderStep = 1000;

// Which singleton revision an operation addresses.
enum class RevisionKind { kLibrary, kDocumentFiling };

enum class RowOutcome { kApplied, kMissing, kChanged, kInvalidTarget };

struct SubjectDto {
  std::string id;
  std::string name;
  std::int64_t sort_order = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::int64_t revision = 1;
  bool operator==(const SubjectDto&) const = default;
};
// The description of SubjectDto, and of the records that show a subject under another name.
template <class R>
constexpr auto subject_record(std::string_view name) {
  return json::record<R>(name, json::required<R, std::string>("id", &R::id),
                         json::required<R, std::string>("name", &R::name),
                         json::required<R, std::int64_t>("sortOrder", &R::sort_order),
                         json::required<R, std::int64_t>("createdAt", &R::created_at),
                         json::required<R, std::int64_t>("updatedAt", &R::updated_at),
                         json::required<R, std::int64_t>("revision", &R::revision));
}
constexpr auto json_record(json::Tag<SubjectDto>) { return subject_record<SubjectDto>("SubjectDto"); }

// Where a live deck stands: its subject (none for a deck in no subject) and its position.
struct DeckPlacement {
  std::string deck_id;
  std::optional<std::string> subject_id;
  std::int64_t sort_order = 0;
  bool operator==(const DeckPlacement&) const = default;
};

// The current value of the singleton revision; a missing row is the database failure.
Result<std::int64_t> revision(library::sqlite::Connection& connection, RevisionKind kind);
// Raises the singleton by one, guarded by `expected` when given; whether a row changed.
Result<bool> bump(library::sqlite::Connection& connection, RevisionKind kind, std::optional<std::int64_t> expected,
                  std::int64_t now);

// Every subject in subject order: sort_order, then name (NOCASE), then id.
Result<std::vector<SubjectDto>> list_subjects(library::sqlite::Connection& connection);
// Every live deck (archived ones included): those in a subject first, grouped by subject id,
// then those in none; inside a group in deck order.
Result<std::vector<DeckPlacement>> deck_placements(library::sqlite::Connection& connection);

Result<bool> subject_exists(library::sqlite::Connection& connection, std::string_view subject_id);
Result<std::optional<std::int64_t>> subject_revision(library::sqlite::Connection& connection,
                                                     std::string_view subject_id);
// Whether a document or a study target is filed under the subject.
Result<bool> subject_holds_documents(library::sqlite::Connection& connection, std::string_view subject_id);

// Appends a subject (the name already validated); "too_many_subjects" at the cap.
Result<std::string> insert_subject(library::sqlite::Connection& connection, std::string_view name, std::int64_t now,
                                   const decks::IdGenerator& ids);
Result<RowOutcome> rename_subject_row(library::sqlite::Connection& connection, std::string_view subject_id,
                                      std::string_view name, std::int64_t expected_revision, std::int64_t now);
// Moves the subject's live decks after the decks in no subject, then deletes the row.
Result<RowOutcome> delete_subject_row(library::sqlite::Connection& connection, std::string_view subject_id,
                                      std::int64_t expected_revision, std::int64_t now);
// Puts the subject at `target_index` among the others and renumbers all of them.
Result<RowOutcome> move_subject_row(library::sqlite::Connection& connection, std::string_view subject_id,
                                    std::int64_t target_index, std::int64_t now);
// Files a live deck under a subject (or none) at `target_index` among that group's other decks,
// last when no index is given, and renumbers the group it left.
Result<RowOutcome> file_deck(library::sqlite::Connection& connection, std::string_view deck_id,
                             const std::optional<std::string>& subject_id, std::optional<std::int64_t> target_index,
                             std::int64_t now);

// The live decks of a group in deck order (sort_order, name NOCASE, created_at), without `excluded`.
Result<std::vector<std::string>> ordered_deck_ids(library::sqlite::Connection& connection,
                                                  const std::optional<std::string>& subject_id,
                                                  std::optional<std::string_view> excluded);
// Writes the group: the deck at 1-based position p gets the subject and sort_order p × 1000.
Result<void> write_deck_order(library::sqlite::Connection& connection, const std::optional<std::string>& subject_id,
                              const std::vector<std::string>& deck_ids, std::int64_t now);

}  // namespace varnel::study::subjects
