#pragma once

// Proof, before anything is written and after every migration, that a release library is one
// this build knows: lineage, version, a ledger equal row for row to the build's scripts, no
// legacy repairs, and stored payloads that their owners accept. Reads only; every refusal leaves
// the database as it was.

#include <cstdint>

#include "library/database/release_scripts.hpp"
#include "library/database/sqlite.hpp"
#include "library/database/step_result.hpp"

namespace varnel::library::release {

// The release version (1 to scripts.current_version()) of a library that passes every check.
StepResult<std::int64_t> validate_supported_input(sqlite::Connection& connection,
                                                  const ReleaseScripts& scripts);

// The same, requiring the current version.
StepResult<void> validate_input(sqlite::Connection& connection, const ReleaseScripts& scripts);

// The same, requiring version 1 (a freshly stamped baseline).
StepResult<void> validate_baseline_input(sqlite::Connection& connection,
                                         const ReleaseScripts& scripts);

}  // namespace varnel::library::release
