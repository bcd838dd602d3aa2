#pragma once

// Document annotations, page text and page tiles.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kAnnotationsCommands = declare(Owner::kAnnotations,
    command("apply_document_annotation_changes").takes(arg<JsonObject>("input")),
    command("get_document_annotations").takes(arg<JsonObject>("input")),
    command("get_document_page_text").asynchronous().takes(arg<JsonObject>("input")),
    command("prepare_annotated_pdf").asynchronous().takes(arg<JsonObject>("input")),
    command("render_document_page_tile").asynchronous().takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
