#include "app/commands/shell_commands.hpp"

#include <chrono>

#include "app/commands/adapter.hpp"
#include "app/commands/declarations/shell.hpp"
#include "app/commands/diagnostics.hpp"
#include "app/foundation/logging.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/runtime.hpp"
#include "app/platform/study_zone.hpp"
#include "app/settings/home_summary.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/ui_checkpoint.hpp"
#include "documents/library/generation_progress.hpp"
#include "library/database/database.hpp"

namespace varnel::app::commands {
namespace {

using library::Database;
using library::sqlite::Connection;
using platform::AppPaths;

constexpr std::chrono::seconds kFlushWait{1};

}  // namespace

void register_shell_commands(Router& router) {
  constexpr const auto& shell = kShellCommands;
  add<shell, "get_library_session">(
      router, [](AppContext& app) { return library_session::get_library_session(app); },
      app_handle);
  add<shell, "get_platform_capabilities">(
      router,
      [](platform::PlatformRuntime& runtime) { return runtime.capabilities->snapshot(); },
      state<platform::PlatformRuntime>("runtime"));
  // The desktop has no hardware back control: the switch is accepted and changes nothing.
  add<shell, "set_platform_back_interception">(router, [](bool) {});

  add<shell, "get_app_info">(
      router,
      [](Database& database, AppPaths& paths) { return settings::get_app_info(database, paths); },
      state<Database>("database"), state<AppPaths>("paths"));
  add<shell, "get_settings">(
      router,
      [](Database& database) {
        return database.with_connection(
            [](Connection& connection) { return settings::load_settings(connection); });
      },
      state<Database>("database"));
  add<shell, "save_settings">(
      router,
      [](Database& database, settings::AppSettingsDto input) {
        return settings::save_settings(database, input);
      },
      state<Database>("database"));

  add<shell, "get_ui_checkpoint">(
      router, [](AppPaths& paths) { return ui_checkpoint::get_ui_checkpoint(paths); },
      state<AppPaths>("paths"));
  add<shell, "save_ui_checkpoint">(
      router,
      [](AppPaths& paths, ui_checkpoint::SaveUiCheckpointInput input) {
        return ui_checkpoint::save_ui_checkpoint(paths, input);
      },
      state<AppPaths>("paths"));
  add<shell, "clear_ui_checkpoint">(
      router, [](AppPaths& paths) { return ui_checkpoint::clear_ui_checkpoint(paths); },
      state<AppPaths>("paths"));

  // Read-only: one with_connection call at the runtime's clock and time zone.
  add<shell, "get_home_summary">(
      router,
      [](Database& database, platform::PlatformRuntime& runtime) {
        return home_summary::get_home_summary(
            database, runtime.clock, std::make_shared<platform::PlatformStudyZone>(runtime.time_zone));
      },
      state<Database>("database"), state<platform::PlatformRuntime>("runtime"));

  add<shell, "flush_diagnostics">(router, [] { return logging::flush(kFlushWait); });
  add<shell, "get_diagnostic_configuration">(router, [] { return logging::snapshot(); });
  add<shell, "set_diagnostic_filter">(router, diagnostics::set_diagnostic_filter);
  add<shell, "record_webview_diagnostic">(router, diagnostics::record_webview_diagnostic);
  add<shell, "record_webview_diagnostic_batch">(router,
                                                diagnostics::record_webview_diagnostic_batch);

  add<shell, "get_document_generation_progress">(
      router,
      [](AppContext& app, Database& database,
         std::string document_id) -> Result<std::optional<ai::TaskProgressRecord>> {
        auto progress = VARNEL_TRY(documents::document_generation_progress(
            database, app.document_tasks(), std::move(document_id)));
        if (!progress) return std::optional<ai::TaskProgressRecord>();
        return std::optional<ai::TaskProgressRecord>(ai::progress_record(*progress));
      },
      app_handle, state<Database>("database"));

  // Neither QR scanning nor USB requests exist on the desktop. Both hold a session lease like
  // every library command before they answer.
  add<shell, "scan_device_pairing_qr_async">(router, []() -> Result<json::Value> {
    return fail("device_sync_qr_scan_unavailable",
                "Paste the synchronization invitation text on this device.");
  });
  add<shell, "reject_usb_device_pairing">(router, []() -> Result<bool> {
    return fail("device_sync_usb_unavailable",
                "USB synchronization requests can only be accepted or rejected on Android.");
  });
}

}  // namespace varnel::app::commands
