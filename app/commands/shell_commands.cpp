#include "app/commands/shell_commands.hpp"

#include <algorithm>
#include <chrono>

#include "app/commands/adapter.hpp"
#include "app/commands/declarations/shell.hpp"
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

// The progress of a document's running generation task, or nothing when none runs.
Result<std::optional<tasks::DocumentTaskProgress>> document_generation_progress(
    Database& database, std::string document_id) {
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
  return tasks::document_task_progress(document_id);
}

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

  add<shell, "flush_diagnostics">(router, [] { return logging::flush(kFlushWait); });
  add<shell, "get_diagnostic_configuration">(router, [] { return logging::snapshot(); });
  add<shell, "set_diagnostic_filter">(router, diagnostics::set_diagnostic_filter);
  add<shell, "record_webview_diagnostic">(router, diagnostics::record_webview_diagnostic);
  add<shell, "record_webview_diagnostic_batch">(router,
                                                diagnostics::record_webview_diagnostic_batch);

  add<shell, "get_document_generation_progress">(router, document_generation_progress,
                                                 state<Database>("database"));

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
