#pragma once

// Notebooks, note folders, ink and document clips.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include <string>

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kNotebooksCommands = declare(Owner::kNotebooks,
    command("add_notebook_page").takes(arg<JsonObject>("input")),
    command("apply_material_ink_changes").takes(arg<JsonObject>("input")),
    command("apply_notebook_item_changes").takes(arg<JsonObject>("input")),
    command("create_note_folder").takes(arg<JsonObject>("input")),
    command("create_notebook").takes(arg<JsonObject>("input")),
    command("delete_note_folder").takes(arg<JsonObject>("input")),
    command("delete_notebook").takes(arg<JsonObject>("input")),
    command("delete_notebook_page").takes(arg<JsonObject>("input")),
    command("get_material_ink").takes(arg<JsonObject>("input")),
    command("get_notebook").takes(arg<JsonObject>("input")),
    command("list_document_clips").takes(arg<std::string>("documentId")),
    command("list_note_folders").takes(),
    command("list_notebooks").takes(),
    command("move_notebook_page").takes(arg<JsonObject>("input")),
    command("move_notebook_to_subject").takes(arg<JsonObject>("input")),
    command("pin_notebook").takes(arg<JsonObject>("input")),
    command("prepare_notebook_pdf").asynchronous().takes(arg<JsonObject>("input")),
    command("put_notebook_in_folder").takes(arg<JsonObject>("input")),
    command("rename_note_folder").takes(arg<JsonObject>("input")),
    command("rename_notebook").takes(arg<JsonObject>("input")),
    command("stage_document_clip").asynchronous().takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
