#pragma once

// Device pairing and synchronisation sessions.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kDeviceSyncCommands = declare(Owner::kDeviceSync,
    command("cancel_device_sync_session").control().takes(arg<JsonObject>("input")),
    command("get_device_sync_state").takes(),
    command("get_pending_usb_sync_request").takes(),
    command("join_device_pairing").asynchronous().takes(arg<JsonObject>("input")),
    command("remove_device_sync_peer").takes(arg<JsonObject>("input")),
    command("resolve_device_sync_conflict").takes(arg<JsonObject>("input")),
    command("start_device_pairing").takes(arg<JsonObject>("input")),
    command("update_device_sync_name").takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
