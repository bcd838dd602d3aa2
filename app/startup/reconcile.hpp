#pragma once

// The library reconciliation: after the library database is open and before any command is
// admitted, repair what an earlier process left half done (sessions, staging areas, drafts,
// deletions, documents, long-running jobs that cannot still be running in a fresh process). The
// work belongs to the owning subsystems; this file fixes the fifteen steps, their order and
// that the first failure ends the whole reconciliation. A live restore runs the same steps on
// the restored library before it activates it.

#include <functional>
#include <span>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/platform/app_paths.hpp"
#include "library/database/database.hpp"

namespace varnel::app::startup {

struct ReconcileStep {
  std::string_view name;
  std::function<Result<void>(const library::Database&, const platform::AppPaths&)> run;
};

// The fifteen steps in their fixed order.
std::span<const ReconcileStep> reconciliation_steps();

// Runs the steps in order; the first failure is returned unchanged and no later step runs.
Result<void> reconcile_library(const library::Database& database, const platform::AppPaths& paths);
Result<void> reconcile_library(const library::Database& database, const platform::AppPaths& paths,
                               std::span<const ReconcileStep> steps);

}  // namespace varnel::app::startup
