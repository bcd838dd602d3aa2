#pragma once

// The document and media commands: documents, image sets, figures, managed assets, external
// file staging, exports and incoming shares.
// Commands whose records are not described yet take JsonObject arguments and return json::Value.

#include <optional>
#include <string>
#include <vector>

#include "app/commands/declaration.hpp"
#include "app/transfers/image_uploads.hpp"
#include "app/transfers/incoming_shares.hpp"
#include "app/transfers/kinds.hpp"
#include "app/transfers/prepared_exports.hpp"

namespace varnel::app::commands {

inline constexpr auto kDocumentsCommands = declare(Owner::kDocuments,
    command("amend_image_set").asynchronous().takes(arg<JsonObject>("input")),
    command("begin_asset_draft").takes(arg<JsonObject>("input")),
    command("cancel_asset_draft").takes(arg<std::string>("draftId")),
    command("dismiss_incoming_share").takes(arg<transfers::IncomingShareInput>("input")).returns<void>(),
    command("find_document_figures").asynchronous(),
    command("get_document_artifact_job"),
    command("get_document_figures"),
    command("get_image_set").asynchronous().takes(arg<JsonObject>("input")),
    command("get_image_set_preview").asynchronous().takes(arg<JsonObject>("input")),
    command("import_document").takes(arg<JsonObject>("input")),
    command("import_image").takes(arg<JsonObject>("input")),
    command("import_image_set").asynchronous().takes(arg<JsonObject>("input")),
    command("import_media").asynchronous().takes(arg<JsonObject>("input")),
    command("inspect_image_set").asynchronous(),
    command("list_documents").takes(),
    command("list_incoming_shares").takes().returns<std::vector<transfers::IncomingShareSummaryDto>>(),
    command("list_latest_document_study_guide_jobs").takes(),
    command("prepare_image_set").asynchronous().takes(arg<JsonObject>("input")),
    command("prepare_occlusion_image").asynchronous().takes(arg<JsonObject>("input")),
    command("preview_occlusion_image").asynchronous().takes(arg<JsonObject>("input")),
    command("read_document_figures").asynchronous(),
    command("read_document_source_asset").asynchronous().takes(arg<JsonObject>("input")),
    command("read_media_asset").asynchronous().takes(arg<JsonObject>("input")),
    command("release_prepared_export").takes(arg<transfers::PreparedExportInput>("input")).returns<void>(),
    command("release_staged_external_import")
        .takes(arg<transfers::ReleaseExternalImportInput>("input"))
        .returns<void>(),
    command("run_document_flashcard_generation").asynchronous().takes(arg<JsonObject>("input")),
    command("set_document_figure_hidden"),
    command("set_document_figures_use_images"),
    command("set_image_set_filters").asynchronous(),
    command("share_prepared_export").asynchronous().takes(arg<JsonObject>("input")),
    command("stage_image_collection_file").asynchronous()
        .takes(arg<transfers::StageImageFileInput>("input"))
        .returns<transfers::StagedExternalFileDto>(),
    command("stage_image_collection_file_chunk").asynchronous()
        .takes(arg<transfers::StageImageFileChunkInput>("input"))
        .returns<std::optional<transfers::StagedExternalFileDto>>(),
    command("stage_incoming_share")
        .takes(arg<transfers::StageIncomingShareInput>("input"))
        .returns<transfers::StagedExternalFileDto>(),
    command("stream_publish_prepared_export").asynchronous()
        .takes(arg<transfers::PreparedExportInput>("input"))
        .returns<std::optional<transfers::PublishReceiptDto>>(),
    command("stream_select_and_stage_external_import").asynchronous()
        .takes(arg<transfers::StageExternalImportInput>("input"))
        .returns<std::optional<transfers::StagedExternalFileDto>>(),
    command("stream_select_and_stage_external_imports").asynchronous()
        .takes(arg<transfers::StageExternalImportInput>("input"))
        .returns<transfers::StagedExternalFilesDto>(),
    command("sync_asset_draft").takes(arg<JsonObject>("input")));

}  // namespace varnel::app::commands
