#pragma once

// Study targets and collection study guides.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kStudyTargetsCommands = declare(Owner::kStudyTargets,
    command("begin_study_target_bundle").takes(arg<JsonObject>("input")),
    command("cancel_study_target_bundle").control().takes(arg<JsonObject>("input")),
    command("compose_study_target_bundle").asynchronous().takes(arg<JsonObject>("input")),
    command("get_collection_study_guide").takes(arg<JsonObject>("input")),
    command("get_study_target_bundle").takes(arg<JsonObject>("input")),
    command("save_collection_study_guide_overlay").takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
