#pragma once

// Every command list of the system. A new owner's list is added here once; the command table,
// the interface's generated command functions and the wire contract read the lists through
// with_command_lists.

#include "app/commands/declarations/analytics.hpp"
#include "app/commands/declarations/annotations.hpp"
#include "app/commands/declarations/backup.hpp"
#include "app/commands/declarations/collection_knowledge.hpp"
#include "app/commands/declarations/collections.hpp"
#include "app/commands/declarations/deck_packages.hpp"
#include "app/commands/declarations/deletion.hpp"
#include "app/commands/declarations/device_sync.hpp"
#include "app/commands/declarations/documents.hpp"
#include "app/commands/declarations/generated_flashcards.hpp"
#include "app/commands/declarations/guides_lessons_tutor.hpp"
#include "app/commands/declarations/knowledge_ai.hpp"
#include "app/commands/declarations/lessons.hpp"
#include "app/commands/declarations/narration.hpp"
#include "app/commands/declarations/notebooks.hpp"
#include "app/commands/declarations/shell.hpp"
#include "app/commands/declarations/study_content.hpp"
#include "app/commands/declarations/study_targets.hpp"

namespace varnel::app::commands {

// Calls f.template operator()<Lists...>() with every owner's list, in a fixed order.
template <class F>
constexpr decltype(auto) with_command_lists(F&& f) {
  return f.template operator()<
      kShellCommands, kStudyContentCommands, kDeletionCommands, kDocumentsCommands,
      kGeneratedFlashcardsCommands, kKnowledgeAiCommands, kLessonsCommands, kNarrationCommands,
      kGuidesLessonsTutorCommands, kCollectionsCommands, kCollectionKnowledgeCommands,
      kStudyTargetsCommands, kAnnotationsCommands, kNotebooksCommands, kAnalyticsCommands,
      kDeckPackagesCommands, kBackupCommands, kDeviceSyncCommands>();
}

}  // namespace varnel::app::commands
