#include "app/startup/activation.hpp"

#include <system_error>

namespace varnel::app::startup::activation {

Expected<void, std::string> PendingRestoreGuard::try_commit() { return {}; }

Expected<std::optional<PendingRestoreGuard>, std::string> apply_pending_restore(
    const platform::AppPaths& paths) {
  std::error_code error;
  const bool waiting = std::filesystem::exists(paths.root() / kPendingRestoreFileName, error);
  if (error) return unexpected("Could not inspect the pending library restore: " + error.message());
  if (waiting) {
    return unexpected(std::string(
        "A prepared library restore is waiting, but this version of Varnel cannot install it. "
        "The library and the prepared restore were left unchanged."));
  }
  return std::optional<PendingRestoreGuard>();
}

Expected<void, std::string> admit_startup(const platform::AppPaths&) { return {}; }

Expected<UpgradeCheckpoint, std::string> begin_upgrade(const platform::AppPaths&,
                                                       const std::string&,
                                                       const upgrade::UpgradePlan&) {
  return unexpected(std::string(
      "This library needs an upgrade, and this version of Varnel cannot take the recovery "
      "checkpoint that an upgrade requires. The library was left unchanged."));
}

Expected<void, std::string> commit_upgrade(const platform::AppPaths&, const UpgradeCheckpoint&) {
  return {};
}

Expected<void, std::string> record_current_build(const platform::AppPaths&, const std::string&) {
  return unexpected(std::string("Build receipts are not recorded by this version of Varnel."));
}

}  // namespace varnel::app::startup::activation
