#include "app/commands/transfer_commands.hpp"

#include "app/commands/adapter.hpp"
#include "app/commands/declarations/documents.hpp"
#include "app/foundation/clock.hpp"
#include "app/platform/app_paths.hpp"
#include "app/transfers/image_uploads.hpp"
#include "app/transfers/incoming_shares.hpp"
#include "app/transfers/picked_files.hpp"
#include "app/platform/runtime.hpp"
#include "app/transfers/prepared_exports.hpp"
#include "app/transfers/staged_imports.hpp"
#include "library/database/database.hpp"

namespace varnel::app::commands {
namespace {

using library::Database;
using platform::AppPaths;

const Clock& process_clock() {
  static const Clock clock = [] { return utc_now_millis(); };
  return clock;
}

}  // namespace

void register_transfer_commands(Router& router) {
  constexpr const auto& documents = kDocumentsCommands;
  add<documents, "stage_image_collection_file">(
      router,
      [](Database& database, AppPaths& paths, transfers::StageImageFileInput input) {
        return transfers::stage_image(database, paths, process_clock(), input);
      },
      state<Database>("database"), state<AppPaths>("paths"));
  add<documents, "stage_image_collection_file_chunk">(
      router,
      [](Database& database, AppPaths& paths, transfers::StageImageFileChunkInput input) {
        return transfers::stage_image_chunk(database, paths, process_clock(), input);
      },
      state<Database>("database"), state<AppPaths>("paths"));
  add<documents, "release_staged_external_import">(
      router,
      [](Database& database, AppPaths& paths, transfers::ReleaseExternalImportInput input) {
        return transfers::release_staged_external_import(database, paths, process_clock(), input);
      },
      state<Database>("database"), state<AppPaths>("paths"));
  add<documents, "release_prepared_export">(
      router,
      [](Database& database, AppPaths& paths, transfers::PreparedExportInput input) {
        return transfers::release_prepared_export(database, paths, process_clock(), input);
      },
      state<Database>("database"), state<AppPaths>("paths"));
  add<documents, "stream_select_and_stage_external_import">(
      router,
      [](Database& database, AppPaths& paths, platform::PlatformRuntime& runtime,
         platform::ShellHandle& shell, transfers::StageExternalImportInput input) {
        return transfers::select_and_stage_import(database, paths, process_clock(),
                                                  *runtime.external_files, shell, input);
      },
      state<Database>("database"), state<AppPaths>("paths"),
      state<platform::PlatformRuntime>("runtime"), state<platform::ShellHandle>("shell"));
  add<documents, "stream_select_and_stage_external_imports">(
      router,
      [](Database& database, AppPaths& paths, platform::PlatformRuntime& runtime,
         platform::ShellHandle& shell, transfers::StageExternalImportInput input) {
        return transfers::select_and_stage_imports(database, paths, process_clock(),
                                                   *runtime.external_files, shell, input);
      },
      state<Database>("database"), state<AppPaths>("paths"),
      state<platform::PlatformRuntime>("runtime"), state<platform::ShellHandle>("shell"));
  add<documents, "stream_publish_prepared_export">(
      router,
      [](Database& database, AppPaths& paths, platform::PlatformRuntime& runtime,
         platform::ShellHandle& shell, transfers::PreparedExportInput input) {
        return transfers::publish_prepared_export(database, paths, process_clock(),
                                                  *runtime.external_files, shell, input);
      },
      state<Database>("database"), state<AppPaths>("paths"),
      state<platform::PlatformRuntime>("runtime"), state<platform::ShellHandle>("shell"));
  add<documents, "stage_incoming_share">(router, transfers::stage_incoming_share);
  add<documents, "dismiss_incoming_share">(router, transfers::dismiss_incoming_share);
  add<documents, "list_incoming_shares">(
      router, [] { return std::vector<transfers::IncomingShareSummaryDto>{}; });
}

}  // namespace varnel::app::commands
