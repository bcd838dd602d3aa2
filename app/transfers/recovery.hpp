#pragma once

// Start-up repair of the transfer area, before any command is admitted:
//   - interrupted staging: rows a crash left in "staging" end "staged" when their file (moved
//     from its partial name if needed) matches the recorded size and digest, else "failed" with
//     their files removed;
//   - reconciliation: rows whose path breaks the naming rule or whose file is missing are
//     "failed", expired rows are "released" with their files, and the regular files directly in
//     "transfers/imports" and "transfers/exports" that no unreleased row names are removed.
// Stored paths are used only when they name a file of their own folder; nothing outside the two
// folders is touched.

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/platform/app_paths.hpp"
#include "library/database/database.hpp"

namespace varnel::transfers {

Result<void> reconcile_interrupted_staging(const library::Database& database,
                                           const platform::AppPaths& paths, const Clock& clock);

Result<void> reconcile_transfer_area(const library::Database& database,
                                     const platform::AppPaths& paths, const Clock& clock);

}  // namespace varnel::transfers
