#pragma once

// Library backup and the live restore.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kBackupCommands = declare(Owner::kBackup,
    command("prepare_library_backup_async").asynchronous().takes(arg<JsonObject>("input")),
    command("prepare_library_restore_async").control().asynchronous().own_generation()
        .takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
