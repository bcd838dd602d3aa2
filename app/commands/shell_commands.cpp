#include "app/commands/shell_commands.hpp"

#include <algorithm>
#include <chrono>

#include "app/commands/adapter.hpp"
#include "app/commands/diagnostics.hpp"
#include "app/foundation/logging.hpp"
#include "app/foundation/tasks/document_tasks.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/identifiers.hpp"
#include "app/platform/runtime.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/ui_checkpoint.hpp"
#include "library/database/database.hpp"

namespace varnel::app::commands {
namespace {

using library::Database;
using library::sqlite::Connection;
using platform::AppPaths;

constexpr std::chrono::seconds kFlushWait{1};

// The progress of a document's running generation task, or null when none runs.
Result<json::Value> document_generation_progress(Database& database, std::string document_id) {
  if (auto valid = platform::validate_entity_id(document_id, "document"); !valid) {
    return fail(std::move(valid).error());
  }
  // Identifiers from the interface may use either letter case; stored ones are lower-case.
  std::transform(document_id.begin(), document_id.end(), document_id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto exists = database.with_connection([&](Connection& connection) -> Result<bool> {
    auto statement = connection.prepare("SELECT EXISTS(SELECT 1 FROM documents WHERE id = ?1)");
    if (!statement) return fail(library::sqlite::database_error(statement.error()));
    if (auto bound = statement->bind(1, document_id); !bound) {
      return fail(library::sqlite::database_error(bound.error()));
    }
    auto row = statement->step();
    if (!row) return fail(library::sqlite::database_error(row.error()));
    auto value = library::sqlite::or_database_error(statement->integer(0));
    if (!value) return fail(std::move(value).error());
    return *value != 0;
  });
  if (!exists) return fail(std::move(exists).error());
  if (!*exists) return fail("document_not_found", "That document is no longer in the library.");
  auto progress = tasks::document_task_progress(document_id);
  return progress ? json::encode(*progress) : json::Value(nullptr);
}

}  // namespace

void register_shell_commands(Router& router) {
  // The session status and the platform switches run on the control executor.
  add_sync(router, "get_library_session",
           [](AppContext& app) { return library_session::get_library_session(app); },
           app_handle);
  add_sync(router, "get_platform_capabilities",
           [](platform::PlatformRuntime& runtime) -> json::Value {
             return json::encode(runtime.capabilities->snapshot());
           },
           state<platform::PlatformRuntime>("runtime"));
  // The desktop has no hardware back control: the switch is accepted and changes nothing.
  add_sync(router, "set_platform_back_interception", [](bool) {}, arg<bool>("enabled"));

  // Application information and settings.
  add_sync(router, "get_app_info",
           [](Database& database, AppPaths& paths) {
             return settings::get_app_info(database, paths);
           },
           state<Database>("database"), state<AppPaths>("paths"));
  add_sync(router, "get_settings",
           [](Database& database) {
             return database.with_connection(
                 [](Connection& connection) { return settings::load_settings(connection); });
           },
           state<Database>("database"));
  add_sync(router, "save_settings",
           [](Database& database, settings::AppSettingsDto input) {
             return settings::save_settings(database, input);
           },
           state<Database>("database"), arg<settings::AppSettingsDto>("input"));

  // The interface checkpoint.
  add_sync(router, "get_ui_checkpoint",
           [](AppPaths& paths) { return ui_checkpoint::get_ui_checkpoint(paths); },
           state<AppPaths>("paths"));
  add_sync(router, "save_ui_checkpoint",
           [](AppPaths& paths, ui_checkpoint::SaveUiCheckpointInput input) {
             return ui_checkpoint::save_ui_checkpoint(paths, input);
           },
           state<AppPaths>("paths"), arg<ui_checkpoint::SaveUiCheckpointInput>("input"));
  add_sync(router, "clear_ui_checkpoint",
           [](AppPaths& paths) { return ui_checkpoint::clear_ui_checkpoint(paths); },
           state<AppPaths>("paths"));

  // Diagnostics.
  add_sync(router, "flush_diagnostics", [] { return logging::flush(kFlushWait); });
  add_sync(router, "get_diagnostic_configuration",
           [] { return json::encode(logging::snapshot()); });
  add_sync(router, "set_diagnostic_filter",
           [](diagnostics::SetDiagnosticFilterInput input) -> Result<json::Value> {
             auto snapshot = diagnostics::set_diagnostic_filter(input);
             if (!snapshot) return fail(std::move(snapshot).error());
             return json::encode(*snapshot);
           },
           arg<diagnostics::SetDiagnosticFilterInput>("input"));
  add_sync(router, "record_webview_diagnostic",
           [](diagnostics::WebviewDiagnosticInput input) {
             return diagnostics::record_webview_diagnostic(input);
           },
           arg<diagnostics::WebviewDiagnosticInput>("input"));
  add_sync(router, "record_webview_diagnostic_batch",
           [](diagnostics::WebviewDiagnosticBatchInput input) {
             return diagnostics::record_webview_diagnostic_batch(input);
           },
           arg<diagnostics::WebviewDiagnosticBatchInput>("input"));

  add_sync(router, "get_document_generation_progress", document_generation_progress,
           state<Database>("database"), arg<std::string>("documentId"));

  // Device pairing: neither QR scanning nor USB requests exist on the desktop. Both hold a
  // session lease like every library command before they answer.
  add_async(router, "scan_device_pairing_qr_async", GatePolicy::kLease,
            []() -> Result<json::Value> {
              return fail("device_sync_qr_scan_unavailable",
                          "Paste the synchronization invitation text on this device.");
            });
  add_async(router, "reject_usb_device_pairing", GatePolicy::kLease, []() -> Result<bool> {
    return fail("device_sync_usb_unavailable",
                "USB synchronization requests can only be accepted or rejected on Android.");
  });
}

}  // namespace varnel::app::commands
