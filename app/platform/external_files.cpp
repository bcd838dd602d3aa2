#include "app/platform/external_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "app/platform/dialog_channel.hpp"
#include "app/platform/durable_fs.hpp"
#include "app/platform/unique_fd.hpp"
#include "app/foundation/utf8.hpp"

namespace varnel::platform {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kDestinationKind = "desktop_file";
}  // namespace

namespace external_files {

namespace {

constexpr std::string_view kSelectedFile = "selected file";

Unexpected<CommandError> io_failure(int error_number) {
  return fail(CommandError::io(std::error_code(error_number, std::generic_category()).message()));
}

Unexpected<CommandError> io_failure(const std::error_code& code) {
  return fail(CommandError::io(code.message()));
}

Unexpected<CommandError> too_large() {
  return fail("external_file_too_large", "The selected file is larger than this import supports.");
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

Result<std::uint64_t> copy_bounded(const fs::path& source, const fs::path& destination,
                                   std::uint64_t limit) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(source, ec);
  if (ec) return io_failure(ec);
  if (!fs::is_regular_file(resolved, ec)) {
    return fail("external_file_missing", "The selected file is no longer available.");
  }
  if (const fs::path parent = destination.parent_path(); !parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return io_failure(ec);
  }

  UniqueFd in(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return io_failure(errno);
  UniqueFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out.valid()) return io_failure(errno);

  std::vector<char> buffer(kCopyBufferBytes);
  std::uint64_t total = 0;
  while (true) {
    const ssize_t count = ::read(in.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return io_failure(errno);
    }
    if (count == 0) break;
    const auto n = static_cast<std::uint64_t>(count);
    total = total > UINT64_MAX - n ? UINT64_MAX : total + n;
    if (total > limit) {
      out.reset();
      ::unlink(destination.c_str());
      return too_large();
    }
    if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(count))) {
      return io_failure(errno);
    }
  }
  while (::fsync(out.get()) != 0) {
    if (errno != EINTR) return io_failure(errno);
  }
  if (out.close_checked() != 0) return io_failure(errno);
  return total;
}

fs::path export_temporary_path(const fs::path& destination) {
  const std::string name = destination.filename().native();
  const std::string stem = !name.empty() && is_valid_utf8(name) ? name : std::string("export");
  return destination.parent_path() / ("." + stem + ".varnel-partial");
}

Result<std::uint64_t> publish_atomic(const fs::path& source, const fs::path& destination,
                                     std::uint64_t limit) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    return fail("prepared_export_missing", "The prepared export is no longer available.");
  }
  const fs::path parent = destination.parent_path();
  if (parent.empty() || !destination.has_filename()) {
    return fail("invalid_export_destination", "The selected export destination is invalid.");
  }
  fs::create_directories(parent, ec);
  if (ec) return io_failure(ec);

  const fs::path temporary = export_temporary_path(destination);
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return io_failure(errno);

  auto copied = copy_bounded(source, temporary, limit);
  if (!copied) {
    ::unlink(temporary.c_str());
    return fail(std::move(copied).error());
  }
  // rename replaces an existing destination atomically, so the old file stays whole until the
  // complete copy takes its place.
  if (::rename(temporary.c_str(), destination.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    return io_failure(error_number);
  }
  if (auto synced = durable_fs::sync_directory(parent); !synced) {
    return fail(durable_fs::to_command_error(synced.error()));
  }
  return *copied;
}

Result<std::pair<fs::path, std::string>> source_from_file_path(const PickedFile& picked) {
  const auto* path = std::get_if<fs::path>(&picked);
  if (path == nullptr) {
    return fail("external_file_reference_unsupported",
                "The selected file could not be accessed by this desktop build.");
  }
  const std::string name = path->filename().native();
  std::string display = !name.empty() && is_valid_utf8(name) ? name : std::string(kSelectedFile);
  return std::pair<fs::path, std::string>(*path, std::move(display));
}

Result<DialogAnswer> select_paths(const ShellHandle& app, FileDialogKind kind,
                                  const ExternalFileRequest& request) {
  auto interrupted = [] {
    return fail("external_file_dialog_interrupted",
                "The system file dialog closed before varnel received its result. Try again.");
  };
  if (!app.dialogs) return interrupted();
  auto channel = std::make_shared<DialogReply::Channel>();
  app.dialogs->show(kind, request, DialogReply(channel));
  std::optional<DialogAnswer> answer = wait_for_answer(*channel);
  if (!answer) return interrupted();
  return std::move(*answer);
}

}  // namespace external_files

// ---------------------------------------------------------------------------------------------

namespace {

Unexpected<CommandError> copy_interrupted() {
  return fail("external_file_copy_interrupted",
              "The external file operation ended before it completed. Try again.");
}

// One operation's result slot. If the spawner drops the work without running it, or the work
// ends by an exception, the operation completes as interrupted instead of leaving the caller
// waiting forever.
template <class T>
class Completion {
 public:
  std::future<T> future() { return promise_.get_future(); }
  void complete(T value) {
    if (!settled_.exchange(true)) promise_.set_value(std::move(value));
  }
  ~Completion() {
    if (!settled_.exchange(true)) promise_.set_value(T(copy_interrupted()));
  }

 private:
  std::promise<T> promise_;
  std::atomic<bool> settled_{false};
};

template <class T, class Work>
std::future<T> run_blocking(const ShellHandle& app, Work work) {
  auto completion = std::make_shared<Completion<T>>();
  std::future<T> future = completion->future();
  auto task = [completion, work = std::move(work)]() mutable {
    // An escaping exception is a bug in the work; the caller hears "interrupted".
    try {
      completion->complete(work());
    } catch (...) {
      completion->complete(T(copy_interrupted()));
    }
  };
  if (app.spawn_blocking) {
    app.spawn_blocking(std::move(task));
  } else {
    std::thread(std::move(task)).detach();
  }
  return future;
}

}  // namespace

std::future<Result<std::optional<ExternalAcquireResult>>> DesktopExternalFilePort::acquire_import(
    ShellHandle app, ExternalFileRequest request, ImportDestination destination) {
  using R = Result<std::optional<ExternalAcquireResult>>;
  return run_blocking<R>(app, [app, request = std::move(request),
                               destination = std::move(destination)]() -> R {
    auto answer = VARNEL_TRY(external_files::select_paths(app, FileDialogKind::OpenOne, request));
    if (!answer || answer->empty()) return std::optional<ExternalAcquireResult>();
    auto source = VARNEL_TRY(external_files::source_from_file_path(answer->front()));
    auto copied = VARNEL_TRY(
        external_files::copy_bounded(source.first, destination.path, destination.max_bytes));
    return std::optional<ExternalAcquireResult>(
        ExternalAcquireResult{source.second, std::nullopt, copied});
  });
}

std::future<Result<std::vector<ExternalAcquireResult>>> DesktopExternalFilePort::acquire_imports(
    ShellHandle app, ExternalFileRequest request, std::size_t max_files,
    DestinationFor destination_for) {
  using R = Result<std::vector<ExternalAcquireResult>>;
  return run_blocking<R>(app, [app, request = std::move(request), max_files,
                               destination_for = std::move(destination_for)]() -> R {
    auto answer = VARNEL_TRY(external_files::select_paths(app, FileDialogKind::OpenMany, request));
    const std::vector<PickedFile> picked = answer.value_or(std::vector<PickedFile>());

    std::vector<std::pair<fs::path, std::string>> sources;
    sources.reserve(picked.size());
    for (const PickedFile& entry : picked) {
      auto source = VARNEL_TRY(external_files::source_from_file_path(entry));
      sources.push_back(std::move(source));
    }
    if (sources.size() > max_files) {
      return fail("external_file_too_many",
                  "Choose at most " + std::to_string(max_files) + " files at once.");
    }

    // The first failure ends the operation; files already copied stay for the caller to clean.
    std::vector<ExternalAcquireResult> results;
    results.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
      auto destination = VARNEL_TRY(destination_for ? destination_for(i)
                                                    : Result<ImportDestination>(copy_interrupted()));
      auto copied = VARNEL_TRY(
          external_files::copy_bounded(sources[i].first, destination.path, destination.max_bytes));
      results.push_back(ExternalAcquireResult{sources[i].second, std::nullopt, copied});
    }
    return results;
  });
}

std::future<Result<std::optional<PublishedExport>>> DesktopExternalFilePort::publish_export(
    ShellHandle app, ExternalFileRequest request, ExportSource source) {
  using R = Result<std::optional<PublishedExport>>;
  return run_blocking<R>(app, [app, request = std::move(request),
                               source = std::move(source)]() -> R {
    auto answer = VARNEL_TRY(external_files::select_paths(app, FileDialogKind::Save, request));
    if (!answer || answer->empty()) return std::optional<PublishedExport>();
    auto destination = VARNEL_TRY(external_files::source_from_file_path(answer->front()));
    auto written = VARNEL_TRY(
        external_files::publish_atomic(source.path, destination.first, source.byte_size));
    return std::optional<PublishedExport>(
        PublishedExport{destination.second, std::string(kDestinationKind), written});
  });
}

}  // namespace varnel::platform
