#pragma once

// The start-up sequence: brings the library from closed to ready for commands. It checks the
// build profile against the application data directory, takes the library ownership lock,
// builds the path layout, opens the diagnostics, settles interrupted restores and upgrades,
// opens the library database, builds the process-wide runtimes, reconciles the library and
// finally publishes the shared states (the database last, so that no command reaches the
// library before start-up has finished) and announces the foreground lifecycle phase.
//
// Every fatal failure names its stage: "VARNEL_STARTUP_STAGE:" + stage + ":" + detail.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"
#include "app/platform/ports.hpp"
#include "app/startup/application_profile.hpp"

namespace varnel::app {
class AppContext;
}

namespace varnel::app::startup {

inline constexpr std::string_view kStagePrefix = "VARNEL_STARTUP_STAGE:";

namespace stage {
inline constexpr const char* kAppDataDir = "app_data_dir";
inline constexpr const char* kApplicationProfile = "application_profile";
inline constexpr const char* kLibraryLock = "library_lock";
inline constexpr const char* kAppPaths = "app_paths";
inline constexpr const char* kRestoreRecovery = "restore_recovery";
inline constexpr const char* kUpgradeRecovery = "upgrade_recovery";
inline constexpr const char* kUpgradePreflight = "upgrade_preflight";
inline constexpr const char* kUpgradeCandidate = "upgrade_candidate";
inline constexpr const char* kDatabaseOpen = "database_open";
inline constexpr const char* kPlatformRuntime = "platform_runtime";
inline constexpr const char* kAiRuntime = "ai_runtime";
inline constexpr const char* kPdfRuntime = "pdf_runtime";
inline constexpr const char* kReconciliation = "reconciliation";
inline constexpr const char* kRestoreCommit = "restore_commit";
inline constexpr const char* kUpgradeCommit = "upgrade_commit";
inline constexpr const char* kPublishPaths = "state_publish_paths";
inline constexpr const char* kPublishPlatform = "state_publish_platform";
inline constexpr const char* kPublishAi = "state_publish_ai";
inline constexpr const char* kPublishPdf = "state_publish_pdf";
inline constexpr const char* kPublishDatabase = "state_publish_database";
}  // namespace stage

// "VARNEL_STARTUP_STAGE:" + stage + ":" + detail.
std::string startup_stage_error(std::string_view stage, std::string_view detail);

// What start-up needs from the shell that runs it.
struct StartupEnvironment {
  // The application identifier of the running build.
  std::string application_id;
  // The shell's application data directory, or its failure text.
  std::function<Expected<std::filesystem::path, std::string>()> app_data_dir;
  // The installation's resource directory, when the shell knows one.
  std::function<std::optional<std::filesystem::path>()> resource_dir;
  // The running shell as the platform ports see it.
  platform::ShellHandle shell;
  // Test hook: a stage for which it returns a text fails with that text, as if its own work had
  // failed. Empty in the program.
  std::function<std::optional<std::string>(std::string_view stage)> inject_failure;
};

// Runs the sequence once on the calling thread (a blocking worker). The error is the
// stage-tagged text for the start-up failure dialog.
Expected<void, std::string> initialize(AppContext& app, const StartupEnvironment& environment);

// Sets the main window's title for the profile. No main window: nothing happens; a title the
// desktop refuses is logged as a warning.
void apply_main_window_profile(AppContext& app, application_profile::Profile profile);

}  // namespace varnel::app::startup
