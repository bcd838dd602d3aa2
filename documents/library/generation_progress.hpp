#pragma once

// The progress of a document's running generation task, as the interface polls it.

#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/foundation/tasks/document_tasks.hpp"
#include "library/database/database.hpp"

namespace varnel::documents {

// Whether the library holds the document; document_id is in the stored (lower-case) form.
Result<bool> document_exists(library::sqlite::Connection& connection, std::string_view document_id);

// The progress of the document's running task in `tasks`, or nothing when none runs.
// Identifiers from the interface may use either letter case. Refusals: "invalid_identifier",
// "document_not_found" (no such document in the library).
Result<std::optional<tasks::DocumentTaskProgress>> document_generation_progress(
    const library::Database& database, const tasks::DocumentTaskRegistry& tasks,
    std::string document_id);

}  // namespace varnel::documents
