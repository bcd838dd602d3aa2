#include "documents/library/generation_progress.hpp"

#include <algorithm>

#include "app/foundation/entity_id.hpp"

namespace varnel::documents {

Result<bool> document_exists(library::sqlite::Connection& connection, std::string_view document_id) {
  using library::sqlite::database_error;
  auto statement = connection.prepare("SELECT EXISTS(SELECT 1 FROM documents WHERE id = ?1)");
  if (!statement) return fail(database_error(statement.error()));
  if (auto bound = statement->bind(1, document_id); !bound) return fail(database_error(bound.error()));
  auto row = statement->step();
  if (!row) return fail(database_error(row.error()));
  auto value = library::sqlite::or_database_error(statement->integer(0));
  if (!value) return fail(std::move(value).error());
  return *value != 0;
}

Result<std::optional<tasks::DocumentTaskProgress>> document_generation_progress(
    const library::Database& database, const tasks::DocumentTaskRegistry& tasks,
    std::string document_id) {
  if (auto valid = validate_entity_id(document_id, "document"); !valid) {
    return fail(std::move(valid).error());
  }
  // Stored identifiers are lower-case.
  std::transform(document_id.begin(), document_id.end(), document_id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto exists = database.with_connection(
      [&](library::sqlite::Connection& connection) { return document_exists(connection, document_id); });
  if (!exists) return fail(std::move(exists).error());
  if (!*exists) return fail("document_not_found", "That document is no longer in the library.");
  return tasks.document_task_progress(document_id);
}

}  // namespace varnel::documents
