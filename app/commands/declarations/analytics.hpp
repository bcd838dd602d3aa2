#pragma once

// Study analytics and progress views.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include <optional>
#include <string>

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kAnalyticsCommands = declare(Owner::kAnalytics,
    command("get_analytics"),
    command("get_progress_activity").takes(),
    command("get_progress_card_strength").takes(arg<JsonObject>("input")),
    command("get_progress_filter_options").takes(),
    command("get_progress_forecast").takes(arg<JsonObject>("input")),
    command("get_progress_overview").takes(arg<JsonObject>("input")),
    command("get_progress_question_types").takes(arg<JsonObject>("input")),
    command("get_progress_sessions").takes(arg<JsonObject>("input")),
    command("get_progress_subjects").takes(arg<JsonObject>("input")),
    command("get_progress_topics").takes(arg<JsonObject>("input")),
    command("get_recent_practice_reviews"),
    command("get_review_log")
        .takes(arg<JsonObject>("input"), arg<std::optional<json::Value>>("before")),
    command("get_session_summary").takes(arg<std::string>("sessionId")));

}  // namespace varnel::app::commands
