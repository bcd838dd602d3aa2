#pragma once

// The commands the shell itself owns: the library session status, platform capabilities and
// back-button interception, application information and settings, the interface checkpoint,
// the home summary, the diagnostic controls and web-view diagnostics, a document's generation
// progress, and the two device-pairing commands that the desktop platform refuses.

#include <optional>
#include <string>

#include "ai/tasks/task_usage.hpp"
#include "app/commands/declaration.hpp"
#include "app/commands/diagnostics.hpp"
#include "app/commands/session_gate.hpp"
#include "app/foundation/logging.hpp"
#include "app/platform/ports.hpp"
#include "app/settings/home_summary.hpp"
#include "app/settings/settings_model.hpp"
#include "app/settings/ui_checkpoint.hpp"

namespace varnel::app::commands {

inline constexpr auto kShellCommands = declare(Owner::kShell,
    // The session status and the platform switches run on the control executor.
    command("get_library_session")
        .control()
        .without_library()
        .takes()
        .returns<library_session::SessionStatus>(),
    command("get_platform_capabilities")
        .control()
        .takes()
        .returns<platform::PlatformCapabilitySnapshot>(),
    command("set_platform_back_interception").control()
        .takes(arg<bool>("enabled"))
        .returns<void>(),

    // Application information and settings.
    command("get_app_info").takes().returns<settings::AppInfoDto>(),
    command("get_settings").takes().returns<settings::AppSettingsDto>(),
    command("save_settings")
        .takes(arg<settings::AppSettingsDto>("input"))
        .returns<settings::AppSettingsDto>(),

    // The interface checkpoint.
    command("get_ui_checkpoint").takes().returns<std::optional<ui_checkpoint::UiCheckpointDto>>(),
    command("save_ui_checkpoint")
        .takes(arg<ui_checkpoint::SaveUiCheckpointInput>("input"))
        .returns<ui_checkpoint::UiCheckpointDto>(),
    command("clear_ui_checkpoint").takes().returns<void>(),

    command("get_home_summary").takes().returns<home_summary::HomeSummaryDto>(),
    command("discard_collection_study_guide_overlay").takes(arg<JsonObject>("input")),

    // Diagnostics.
    command("flush_diagnostics").takes().returns<bool>(),
    command("get_diagnostic_configuration").takes().returns<logging::DiagnosticConfigSnapshot>(),
    command("set_diagnostic_filter")
        .takes(arg<diagnostics::SetDiagnosticFilterInput>("input"))
        .returns<logging::DiagnosticConfigSnapshot>(),
    command("record_webview_diagnostic")
        .takes(arg<diagnostics::WebviewDiagnosticInput>("input"))
        .returns<void>(),
    command("record_webview_diagnostic_batch")
        .takes(arg<diagnostics::WebviewDiagnosticBatchInput>("input"))
        .returns<void>(),

    command("get_document_generation_progress")
        .takes(arg<std::string>("documentId"))
        .returns<std::optional<ai::TaskProgressRecord>>(),

    // Device pairing: neither QR scanning nor USB requests exist on the desktop.
    command("scan_device_pairing_qr_async").asynchronous().takes(),
    command("reject_usb_device_pairing").asynchronous().takes().returns<bool>());

}  // namespace varnel::app::commands
