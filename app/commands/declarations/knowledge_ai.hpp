#pragma once

// The knowledge and AI commands: provider profiles, credentials and probes, task defaults,
// embeddings, semantic preparation and search, question policy and learning tasks.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include <string>

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kKnowledgeAiCommands = declare(Owner::kKnowledgeAi,
    command("cancel_learning_task").control().takes(arg<std::string>("operationId")),
    command("cancel_openrouter_sign_in").takes(arg<JsonObject>("input")),
    command("clear_ai_provider_credential").takes(arg<JsonObject>("input")),
    command("clear_semantic_index"),
    command("create_ai_provider_profile").takes(arg<JsonObject>("input")),
    command("delete_ai_provider_profile").takes(arg<JsonObject>("input")),
    command("draft_mark_question").asynchronous().takes(arg<JsonObject>("input")),
    command("draft_tutor_answer_cards").asynchronous().takes(arg<JsonObject>("input")),
    command("get_ai_provider_catalog").takes(),
    command("get_ai_provider_probe_result").takes(arg<std::string>("profileId")),
    command("get_ai_provider_profile").takes(arg<std::string>("profileId")),
    command("get_ai_task_defaults").takes(),
    command("get_embedding_options"),
    command("get_learning_task_progress").takes(arg<std::string>("operationId")),
    command("get_question_generation_policy"),
    command("get_semantic_preparation").takes(arg<JsonObject>("input")),
    command("get_semantic_source_citation").takes(arg<JsonObject>("input")),
    command("list_ai_provider_models").asynchronous().takes(arg<JsonObject>("input")),
    command("list_ai_provider_profiles").takes(),
    command("list_embedding_models").asynchronous(),
    command("list_semantic_scope_choices").takes(),
    command("prepare_collection_synthesis").asynchronous(),
    command("prepare_semantic_material").asynchronous().takes(arg<JsonObject>("input")),
    command("preview_semantic_preparation").asynchronous().takes(arg<JsonObject>("input")),
    command("save_embedding_options"),
    command("save_openrouter_sign_in").takes(arg<JsonObject>("input")),
    command("save_question_generation_policy"),
    command("search_semantic_material").asynchronous(),
    command("set_ai_provider_credential").takes(arg<JsonObject>("input")),
    command("set_ai_task_default"),
    command("start_openrouter_sign_in").takes(),
    command("test_ai_provider_profile").asynchronous().takes(arg<JsonObject>("input")),
    command("test_embedding_profile").asynchronous(),
    command("update_ai_provider_profile").takes(arg<JsonObject>("input")),
    command("wait_for_openrouter_sign_in").asynchronous().takes(arg<JsonObject>("input")),
    command("write_source_notes").asynchronous().takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
