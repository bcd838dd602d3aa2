#pragma once

// The upgrade recovery dialogs: after a start-up failure during a library upgrade, native
// dialogs lead the learner to one of three outcomes: leave everything as it is, schedule a new
// upgrade attempt for the next launch, or restore the library from the backup taken before the
// upgrade. Every path ends with the program closing with status 78.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/expected.hpp"
#include "app/platform/app_paths.hpp"
#include "app/shell/dialogs/dialog_port.hpp"

namespace varnel::shell::dialogs {

// What the checkpoint code keeps about the interrupted upgrade.
struct RecoveryDetails {
  std::string operation_id;
  bool checkpoint_present = false;       // the recovery checkpoint's "checkpoint.json" exists
  bool restored = false;                 // the recorded intent is a restore that committed
  bool restore_journal_pending = false;  // "library-restore-journal.json" exists
};

using StageReporter = std::function<void(const std::string& stage)>;

// The recovery operations of library activation.
class RecoveryOperations {
 public:
  virtual ~RecoveryOperations() = default;
  // Nothing when no upgrade or restore intent is recorded; an error text when the records cannot
  // be read or validated.
  virtual Expected<std::optional<RecoveryDetails>, std::string> recovery_details(
      const platform::AppPaths& paths) = 0;
  virtual Expected<void, std::string> restore_checkpoint(const platform::AppPaths& paths,
                                                         const std::string& operation_id,
                                                         const StageReporter& report) = 0;
  virtual Expected<void, std::string> allow_retry(const platform::AppPaths& paths,
                                                  const std::string& operation_id) = 0;
};

// The recovery operations of this build. Its library activation records no upgrade or restore
// intent (an upgrade that would need a recovery checkpoint is refused before anything changes),
// so there is never an intent to recover.
class BuildRecoveryOperations final : public RecoveryOperations {
 public:
  Expected<std::optional<RecoveryDetails>, std::string> recovery_details(const platform::AppPaths& paths) override;
  Expected<void, std::string> restore_checkpoint(const platform::AppPaths& paths, const std::string& operation_id,
                                                 const StageReporter& report) override;
  Expected<void, std::string> allow_retry(const platform::AppPaths& paths, const std::string& operation_id) override;
};

struct RecoveryEnvironment {
  DialogPort* dialogs = nullptr;
  std::shared_ptr<RecoveryOperations> operations;
  // The application data directory, or the failure text.
  std::function<Expected<std::filesystem::path, std::string>()> app_data_dir;
  // Runs blocking work off the dialog thread (the asynchronous runtime's blocking pool).
  std::function<void(std::function<void()>)> spawn_blocking;
  // The start-up progress reporter: window title, progress event and diagnostics.
  StageReporter report_upgrade_progress;
};

// The entry point: hides the main window, reads the recovery details and shows the first
// dialog. Returns after starting it.
void present_upgrade_recovery(std::shared_ptr<const RecoveryEnvironment> environment, const std::string& stage);

}  // namespace varnel::shell::dialogs
