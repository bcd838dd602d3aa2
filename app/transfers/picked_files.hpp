#pragma once

// Files the learner picks through the platform's file dialog. The port copies each picked file
// to a partial file in "transfers/imports"; finalisation checks the copy against the port's
// report, hashes it, decides its kind from its content for the pick's purpose, records it in
// "staging", renames it to its final name, flushes it and marks it "staged". Idempotent by
// identifier: a repeated request answers the row of the first.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/ports.hpp"
#include "app/transfers/kinds.hpp"
#include "library/database/database.hpp"

namespace varnel::transfers {

// The partial file the port writes for staged import `id`, with the purpose's byte limit. Its
// folder is created and a stale partial file of an earlier attempt is removed.
Result<platform::ImportDestination> pick_destination(const platform::AppPaths& paths,
                                                     std::string_view id,
                                                     ExternalImportPurpose purpose);

// The destinations of a pick of several files: file i goes to the partial file of
// file_operation_id(operation_id, i); an index of kMaxPickedFiles or more is
// "external_file_too_many".
platform::ExternalFilePort::DestinationFor pick_destinations(const platform::AppPaths& paths,
                                                             std::string operation_id,
                                                             ExternalImportPurpose purpose);

// The kind of a picked file from its content, read from the partial file of `id`:
// "image" from its first 16 bytes, "pdf_document" from its first 5, "document" through the
// office source detection (the display name gives the extension it weighs), "study_content" by a ZIP or SQLite header and else a streamed JSON parse,
// "library_backup" by its SQLite metadata. The errors name what the content lacks.
Result<ExternalFileKind> classify_picked_file(const platform::AppPaths& paths, std::string_view id,
                                              ExternalImportPurpose purpose,
                                              std::string_view display_name);

// The "format" value of a SQLite file's metadata table ("package_metadata" or
// "backup_metadata"), read through a private read-only connection hardened like a library
// file's. Nothing when the table has no such row.
Result<std::optional<std::string>> sqlite_metadata(const std::filesystem::path& file,
                                                   std::string_view table);

// Turns the port's copy of picked file `id` into a staged import. The caller removes the
// partial file when this fails.
Result<StagedExternalFileDto> finalize_acquired_import(const library::Database& database,
                                                       const platform::AppPaths& paths,
                                                       const Clock& clock, std::string_view id,
                                                       ExternalImportPurpose purpose,
                                                       const platform::ExternalAcquireResult& report);

}  // namespace varnel::transfers

namespace varnel::transfers {

// A single pick: the row an earlier run of the operation staged, else the port's dialog and
// copy, then finalisation (the partial file is removed when it fails). Nothing when the learner
// cancels.
Result<std::optional<StagedExternalFileDto>> select_and_stage_import(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    platform::ExternalFilePort& port, const platform::ShellHandle& shell,
    const StageExternalImportInput& input);

// A pick of up to kMaxPickedFiles files: the files an earlier run staged, else the dialog; each
// copied file is finalised under its per-file identifier, and one that fails is skipped with
// its message.
Result<StagedExternalFilesDto> select_and_stage_imports(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    platform::ExternalFilePort& port, const platform::ShellHandle& shell,
    const StageExternalImportInput& input);

}  // namespace varnel::transfers
