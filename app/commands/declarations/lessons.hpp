#pragma once

// Lesson authoring: writing a subject's course and updating a lesson from its sources.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include "app/commands/declaration.hpp"

namespace varnel::app::commands {

inline constexpr auto kLessonsCommands = declare(Owner::kLessons,
    command("update_lesson_from_sources").asynchronous().takes(arg<JsonObject>("input")),
    command("write_subject_course").asynchronous().takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
