#include "documents/library/generation_progress.hpp"

#include <algorithm>

#include "app/foundation/entity_id.hpp"

namespace varnel::documents {

Result<bool> document_exists(library::sqlite::Connection& connection, std::string_view document_id) {
  auto exists = VARNEL_TRY(connection.query_one<bool>(
      "SELECT EXISTS(SELECT 1 FROM documents WHERE id = ?1)", document_id));
  return exists.value_or(false);
}

Result<std::optional<tasks::DocumentTaskProgress>> document_generation_progress(
    const library::Database& database, const tasks::DocumentTaskRegistry& tasks,
    std::string document_id) {
  VARNEL_TRY(validate_entity_id(document_id, "document"));
  // Stored identifiers are lower-case.
  std::transform(document_id.begin(), document_id.end(), document_id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool exists = VARNEL_TRY(database.with_connection(
      [&](library::sqlite::Connection& connection) { return document_exists(connection, document_id); }));
  if (!exists) return fail("document_not_found", "That document is no longer in the library.");
  return tasks.document_task_progress(document_id);
}

}  // namespace varnel::documents
