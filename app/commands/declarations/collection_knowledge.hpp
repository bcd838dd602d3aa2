#pragma once

// The knowledge view of a document collection.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kCollectionKnowledgeCommands = declare(Owner::kCollectionKnowledge,
    command("get_collection_synthesis"),
    command("refresh_collection_synthesis").asynchronous());

}  // namespace varnel::app::commands
