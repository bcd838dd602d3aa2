#include "study/decks/subjects.hpp"

#include <limits>

#include "library/database/sqlite.hpp"

namespace varnel::study::subjects {
namespace {

using library::sqlite::Connection;

std::string_view singleton_table(RevisionKind kind) {
  return kind == RevisionKind::kLibrary ? "library_organization" : "document_collection_organization";
}

// The position key of the 1-based place p.
Result<std::int64_t> order_key(std::size_t place) {
  if (place > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() / kOrderStep)) {
    return fail("library_order_too_large", "The library contains too many ordered items.");
  }
  return static_cast<std::int64_t>(place) * kOrderStep;
}

}  // namespace

Result<std::int64_t> revision(Connection& connection, RevisionKind kind) {
  const std::string sql = "SELECT revision FROM " + std::string(singleton_table(kind)) + " WHERE singleton_id = 1";
  auto value = VARNEL_TRY(connection.query_one<std::int64_t>(sql));
  if (!value) return fail(library::sqlite::database_error({0, std::string(singleton_table(kind)) + " has no row"}));
  return *value;
}

Result<bool> bump(Connection& connection, RevisionKind kind, std::optional<std::int64_t> expected, std::int64_t now) {
  const std::string sql = "UPDATE " + std::string(singleton_table(kind)) +
                          " SET revision = revision + 1, updated_at = ?1 WHERE singleton_id = 1"
                          " AND (?2 IS NULL OR revision = ?2)";
  VARNEL_TRY(connection.execute(sql, now, expected));
  return connection.changes() == 1;
}

Result<std::vector<SubjectDto>> list_subjects(Connection& connection) {
  auto rows = VARNEL_TRY(
      (connection.query_all<std::string, std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t>(
          "SELECT id, name, sort_order, created_at, updated_at, revision FROM document_collections "
          "ORDER BY sort_order, name COLLATE NOCASE, id")));
  std::vector<SubjectDto> subjects;
  subjects.reserve(rows.size());
  for (auto& [id, name, sort_order, created_at, updated_at, row_revision] : rows) {
    subjects.push_back({std::move(id), std::move(name), sort_order, created_at, updated_at, row_revision});
  }
  return subjects;
}

Result<std::vector<DeckPlacement>> deck_placements(Connection& connection) {
  auto rows = VARNEL_TRY((connection.query_all<std::string, std::optional<std::string>, std::int64_t>(
      "SELECT id, subject_id, sort_order FROM decks WHERE deleted_at IS NULL "
      "ORDER BY subject_id IS NULL, subject_id, sort_order, name COLLATE NOCASE, created_at")));
  std::vector<DeckPlacement> placements;
  placements.reserve(rows.size());
  for (auto& [id, subject, sort_order] : rows) placements.push_back({std::move(id), std::move(subject), sort_order});
  return placements;
}

Result<bool> subject_exists(Connection& connection, std::string_view subject_id) {
  auto found = VARNEL_TRY(connection.query_one<std::int64_t>("SELECT 1 FROM document_collections WHERE id = ?1",
                                                             subject_id));
  return found.has_value();
}

Result<std::optional<std::int64_t>> subject_revision(Connection& connection, std::string_view subject_id) {
  return library::sqlite::or_database_error(
      connection.query_one<std::int64_t>("SELECT revision FROM document_collections WHERE id = ?1", subject_id));
}

Result<bool> subject_holds_documents(Connection& connection, std::string_view subject_id) {
  auto found = VARNEL_TRY(connection.query_one<std::int64_t>(
      "SELECT 1 WHERE EXISTS (SELECT 1 FROM documents WHERE subject_id = ?1) "
      "OR EXISTS (SELECT 1 FROM study_targets WHERE collection_id = ?1)",
      subject_id));
  return found.has_value();
}

Result<std::string> insert_subject(Connection& connection, std::string_view name, std::int64_t now,
                                   const decks::IdGenerator& ids) {
  const auto count = VARNEL_TRY(connection.query_one<std::int64_t>("SELECT COUNT(*) FROM document_collections"));
  if (count.value_or(0) >= kMaxSubjects) {
    return fail("too_many_subjects",
                "The library cannot hold more than " + std::to_string(kMaxSubjects) + " subjects.");
  }
  std::string id = VARNEL_TRY(ids(connection));
  VARNEL_TRY(connection.execute(
      "INSERT INTO document_collections (id, name, sort_order, created_at, updated_at, revision) "
      "VALUES (?1, ?2, (SELECT COALESCE(MAX(sort_order), 0) + ?3 FROM document_collections), ?4, ?4, 1)",
      id, name, kOrderStep, now));
  return id;
}

Result<RowOutcome> rename_subject_row(Connection& connection, std::string_view subject_id, std::string_view name,
                                      std::int64_t expected_revision, std::int64_t now) {
  const auto stored = VARNEL_TRY(subject_revision(connection, subject_id));
  if (!stored) return RowOutcome::kMissing;
  if (*stored != expected_revision) return RowOutcome::kChanged;
  VARNEL_TRY(connection.execute(
      "UPDATE document_collections SET name = ?1, updated_at = ?2, revision = revision + 1 "
      "WHERE id = ?3 AND revision = ?4",
      name, now, subject_id, expected_revision));
  return connection.changes() == 1 ? RowOutcome::kApplied : RowOutcome::kChanged;
}

Result<RowOutcome> delete_subject_row(Connection& connection, std::string_view subject_id,
                                      std::int64_t expected_revision, std::int64_t now) {
  const auto stored = VARNEL_TRY(subject_revision(connection, subject_id));
  if (!stored) return RowOutcome::kMissing;
  if (*stored != expected_revision) return RowOutcome::kChanged;
  std::vector<std::string> unfiled = VARNEL_TRY(ordered_deck_ids(connection, std::nullopt, std::nullopt));
  const std::vector<std::string> leaving =
      VARNEL_TRY(ordered_deck_ids(connection, std::string(subject_id), std::nullopt));
  unfiled.insert(unfiled.end(), leaving.begin(), leaving.end());
  VARNEL_TRY(write_deck_order(connection, std::nullopt, unfiled, now));
  VARNEL_TRY(connection.execute("DELETE FROM document_collections WHERE id = ?1 AND revision = ?2", subject_id,
                                expected_revision));
  return connection.changes() == 1 ? RowOutcome::kApplied : RowOutcome::kChanged;
}

Result<RowOutcome> move_subject_row(Connection& connection, std::string_view subject_id, std::int64_t target_index,
                                    std::int64_t now) {
  if (!VARNEL_TRY(subject_exists(connection, subject_id))) return RowOutcome::kMissing;
  std::vector<SubjectDto> others = VARNEL_TRY(list_subjects(connection));
  std::erase_if(others, [&](const SubjectDto& subject) { return subject.id == subject_id; });
  if (target_index < 0 || static_cast<std::uint64_t>(target_index) > others.size()) return RowOutcome::kInvalidTarget;
  std::vector<std::string> order;
  order.reserve(others.size() + 1);
  for (auto& subject : others) order.push_back(std::move(subject.id));
  order.insert(order.begin() + target_index, std::string(subject_id));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::int64_t key = VARNEL_TRY(order_key(i + 1));
    VARNEL_TRY(connection.execute(
        "UPDATE document_collections SET sort_order = ?1, updated_at = ?2 WHERE id = ?3 AND sort_order <> ?1", key,
        now, order[i]));
  }
  return RowOutcome::kApplied;
}

Result<RowOutcome> file_deck(Connection& connection, std::string_view deck_id,
                             const std::optional<std::string>& subject_id, std::optional<std::int64_t> target_index,
                             std::int64_t now) {
  const auto current = VARNEL_TRY(connection.query_one<std::optional<std::string>>(
      "SELECT subject_id FROM decks WHERE id = ?1 AND deleted_at IS NULL", deck_id));
  if (!current) return RowOutcome::kMissing;
  std::vector<std::string> group = VARNEL_TRY(ordered_deck_ids(connection, subject_id, deck_id));
  std::size_t place = group.size();
  if (target_index) {
    if (*target_index < 0 || static_cast<std::uint64_t>(*target_index) > group.size()) {
      return RowOutcome::kInvalidTarget;
    }
    place = static_cast<std::size_t>(*target_index);
  }
  group.insert(group.begin() + static_cast<std::ptrdiff_t>(place), std::string(deck_id));
  VARNEL_TRY(write_deck_order(connection, subject_id, group, now));
  if (*current != subject_id) {
    const std::vector<std::string> left = VARNEL_TRY(ordered_deck_ids(connection, *current, std::nullopt));
    VARNEL_TRY(write_deck_order(connection, *current, left, now));
  }
  return RowOutcome::kApplied;
}

Result<std::vector<std::string>> ordered_deck_ids(Connection& connection, const std::optional<std::string>& subject_id,
                                                  std::optional<std::string_view> excluded) {
  return library::sqlite::or_database_error(connection.query_all<std::string>(
      "SELECT id FROM decks WHERE deleted_at IS NULL AND subject_id IS ?1 AND (?2 IS NULL OR id <> ?2) "
      "ORDER BY sort_order, name COLLATE NOCASE, created_at",
      subject_id, excluded));
}

Result<void> write_deck_order(Connection& connection, const std::optional<std::string>& subject_id,
                              const std::vector<std::string>& deck_ids, std::int64_t now) {
  for (std::size_t i = 0; i < deck_ids.size(); ++i) {
    const std::int64_t key = VARNEL_TRY(order_key(i + 1));
    VARNEL_TRY(connection.execute(
        "UPDATE decks SET subject_id = ?1, sort_order = ?2, updated_at = ?3 WHERE id = ?4 AND deleted_at IS NULL",
        subject_id, key, now, deck_ids[i]));
    if (connection.changes() != 1) {
      return fail("deck_not_found", "A deck changed while its library position was being updated.");
    }
  }
  return {};
}

}  // namespace varnel::study::subjects
