#pragma once

// What start-up needs of library activation (live restores and release upgrades with their
// recovery checkpoints). Library activation is not part of this build yet; these operations
// answer what is true for a build that cannot write a restore journal, a pending restore or an
// upgrade intent: nothing is pending, and an upgrade that would need a recovery checkpoint is
// refused before anything is changed.

#include <optional>
#include <string>

#include "app/foundation/expected.hpp"
#include "app/platform/app_paths.hpp"
#include "app/startup/upgrade_preflight.hpp"

namespace varnel::app::startup::activation {

inline constexpr const char* kPendingRestoreFileName = "pending-library-restore.varnelbackup";

// Confirms a restore installed at start-up once the restored library opened and reconciled.
class PendingRestoreGuard {
 public:
  Expected<void, std::string> try_commit();
};

// Recovers an interrupted activation and installs a prepared restore. With nothing pending:
// nullopt. A prepared restore left by another build is refused and left in place.
Expected<std::optional<PendingRestoreGuard>, std::string> apply_pending_restore(
    const platform::AppPaths& paths);

// Settles an upgrade checkpoint left by an earlier process.
Expected<void, std::string> admit_startup(const platform::AppPaths& paths);

// The recovery checkpoint taken before a release upgrade.
struct UpgradeCheckpoint {};

// Takes the recovery checkpoint and upgrades a private copy. Refused in this build: the library
// stays exactly as it is.
Expected<UpgradeCheckpoint, std::string> begin_upgrade(const platform::AppPaths& paths,
                                                       const std::string& application_id,
                                                       const upgrade::UpgradePlan& plan);

Expected<void, std::string> commit_upgrade(const platform::AppPaths& paths,
                                           const UpgradeCheckpoint& checkpoint);

// Records the library's build receipt for the running release; not recorded by this build, which
// start-up reports as a warning.
Expected<void, std::string> record_current_build(const platform::AppPaths& paths,
                                                 const std::string& application_id);

}  // namespace varnel::app::startup::activation
