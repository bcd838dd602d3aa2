#pragma once

// DesktopExternalFilePort: the only code that shows the open and save dialogs and copies files
// between places the learner chose and the library's private transfer area. Callers (external
// file staging) decide titles, filters, destinations and limits; the port shows the dialog,
// copies with a byte limit and reports what it copied.
//
// Each operation returns at once; the dialog runs on the shell's dialog thread and the wait and
// the copy on the shell's blocking spawner. Dropping the returned future does not stop a copy.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "app/platform/ports.hpp"

namespace varnel::platform {

namespace external_files {

inline constexpr std::size_t kCopyBufferBytes = 1024 * 1024;

// Copies `source` (links followed) into a new file `destination`, which must not exist yet; its
// parent folders are created. Stops with "external_file_too_large" as soon as more than `limit`
// bytes were read, removing the destination. Returns the bytes copied, flushed to disk.
Result<std::uint64_t> copy_bounded(const std::filesystem::path& source,
                                   const std::filesystem::path& destination, std::uint64_t limit);

// Writes `source` to `destination` through a hidden temporary file beside it, so that an
// existing destination is replaced only by a complete copy. Returns the bytes written.
Result<std::uint64_t> publish_atomic(const std::filesystem::path& source,
                                     const std::filesystem::path& destination,
                                     std::uint64_t limit);

// The path of a dialog answer with its display name (the last component when it is valid UTF-8,
// else "selected file"); "external_file_reference_unsupported" for anything but a local path.
Result<std::pair<std::filesystem::path, std::string>> source_from_file_path(const PickedFile& picked);

// The hidden temporary file of an export to `destination`.
std::filesystem::path export_temporary_path(const std::filesystem::path& destination);

// Shows one dialog and waits for its answer: the picked entries, or nothing when cancelled;
// "external_file_dialog_interrupted" when the dialog ended without answering.
Result<DialogAnswer> select_paths(const ShellHandle& app, FileDialogKind kind,
                                  const ExternalFileRequest& request);

}  // namespace external_files

class DesktopExternalFilePort final : public ExternalFilePort {
 public:
  std::future<Result<std::optional<ExternalAcquireResult>>> acquire_import(
      ShellHandle app, ExternalFileRequest request, ImportDestination destination) override;
  std::future<Result<std::vector<ExternalAcquireResult>>> acquire_imports(
      ShellHandle app, ExternalFileRequest request, std::size_t max_files,
      DestinationFor destination_for) override;
  std::future<Result<std::optional<PublishedExport>>> publish_export(
      ShellHandle app, ExternalFileRequest request, ExportSource source) override;
};

}  // namespace varnel::platform
