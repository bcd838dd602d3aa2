#include "app/startup/reconcile.hpp"

#include <array>

#include "app/foundation/clock.hpp"
#include "app/transfers/recovery.hpp"
#include "study/drafts/editor_drafts.hpp"

namespace varnel::app::startup {
namespace {

// A step whose owning subsystem is not part of this build yet. Nothing this build runs can leave
// that subsystem's state half done, so there is nothing to repair; the owner puts its own
// operation in the table when it lands.
Result<void> nothing_to_repair(const library::Database&, const platform::AppPaths&) { return {}; }

const Clock& process_clock() {
  static const Clock clock = [] { return utc_now_millis(); };
  return clock;
}

Result<void> interrupted_staging(const library::Database& database, const platform::AppPaths& paths) {
  return transfers::reconcile_interrupted_staging(database, paths, process_clock());
}

Result<void> transfer_area(const library::Database& database, const platform::AppPaths& paths) {
  return transfers::reconcile_transfer_area(database, paths, process_clock());
}

Result<void> reconcile_editor_drafts(const library::Database& database, const platform::AppPaths&) {
  return study::drafts::reconcile_startup(database);
}

const std::array<ReconcileStep, 15> kSteps = {{
    {"device_sync_sessions", nothing_to_repair},
    {"interrupted_external_file_staging", interrupted_staging},
    {"external_files", transfer_area},
    {"editor_drafts", reconcile_editor_drafts},
    {"expired_deletions", nothing_to_repair},
    {"finalized_deletion_purge", nothing_to_repair},
    {"managed_assets", nothing_to_repair},
    {"interrupted_document_deletions", nothing_to_repair},
    {"documents", nothing_to_repair},
    {"interrupted_document_artifact_jobs", nothing_to_repair},
    {"ai_generation_operations", nothing_to_repair},
    {"study_materials", nothing_to_repair},
    {"deleted_document_trash", nothing_to_repair},
    {"knowledge_preparations", nothing_to_repair},
    {"tutor_turns", nothing_to_repair},
}};

}  // namespace

std::span<const ReconcileStep> reconciliation_steps() { return kSteps; }

Result<void> reconcile_library(const library::Database& database, const platform::AppPaths& paths) {
  return reconcile_library(database, paths, kSteps);
}

Result<void> reconcile_library(const library::Database& database, const platform::AppPaths& paths,
                               std::span<const ReconcileStep> steps) {
  for (const auto& step : steps) {
    if (auto done = step.run(database, paths); !done) return done;
  }
  return {};
}

}  // namespace varnel::app::startup
