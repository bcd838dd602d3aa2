#pragma once

// Document collections and their memberships.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kCollectionsCommands = declare(Owner::kCollections,
    command("add_document_collection_membership"),
    command("create_document_collection"),
    command("delete_document_collection"),
    command("get_document_collection_organization"),
    command("move_document_collection_membership"),
    command("remove_document_collection_membership"),
    command("resolve_document_source_selection"),
    command("set_document_collection_ranges"),
    command("update_document_collection"));

}  // namespace varnel::app::commands
