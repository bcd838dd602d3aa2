#pragma once

// The file side of the transfer area: every read, write, rename and removal of a transfer file,
// addressed by its path relative to the library folder. Those paths come from stored rows, which
// a restored backup or a synced copy may have crafted, so each one is checked to be plain
// components under its own folder and is opened through platform::open_beneath: no symbolic link
// below the library folder is followed, and nothing outside it is reached.
//
// A file is trusted again only after its recorded size and SHA-256 were confirmed, size first,
// so that a truncated or grown file is refused without reading it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/platform/unique_fd.hpp"

namespace varnel::transfers {

inline constexpr std::string_view kImportsFolder = "transfers/imports";
inline constexpr std::string_view kExportsFolder = "transfers/exports";
// Bytes read at a time when a file is hashed.
inline constexpr std::size_t kHashBufferBytes = 1024 * 1024;

struct FileDigest {
  std::int64_t byte_size = 0;
  std::string sha256;  // 64 lower-case hexadecimal characters

  bool operator==(const FileDigest&) const = default;
};

// True when `relative` is `folder` + "/" + one plain file name (no "/", not "." or "..", no NUL).
bool names_file_in(std::string_view relative, std::string_view folder);

// "{folder}/{id}.partial", the file a pick or chunked upload writes before it is complete.
std::string partial_relative_path(std::string_view id);
// "transfers/imports/{id}.{extension}" for an identifier already checked.
std::string import_relative_path(std::string_view id, std::string_view extension);

// What lies at root/relative, without following a link.
enum class EntryKind { Missing, Regular, Other };
struct Entry {
  EntryKind kind = EntryKind::Missing;
  std::int64_t byte_size = 0;  // of a regular file
};
// A path that is not plain components, or that passes a symbolic link, is "Other"; a missing
// folder on the way is "Missing". Other failures are the file error.
Result<Entry> inspect(const std::filesystem::path& root, std::string_view relative);

// Opens the regular file root/relative for reading (no link followed). A missing file is
// nullopt; a link, a folder or any other entry is "Other" and also nullopt; other failures are
// the file error.
Result<std::optional<platform::UniqueFd>> open_regular(const std::filesystem::path& root,
                                                       std::string_view relative);

// Streams an open file from its start through SHA-256 in reads of kHashBufferBytes. A total that
// does not fit 64 signed bits is "external_file_size_invalid"; read failures are the file error.
Result<FileDigest> hash_descriptor(int fd);
Result<FileDigest> hash_file(const std::filesystem::path& root, std::string_view relative);

// The recorded size, then the digest (compared byte for byte): "external_file_missing" when no
// regular file is there, "external_file_changed" with the size or content message otherwise.
Result<void> verify_file(const std::filesystem::path& root, std::string_view relative,
                         std::int64_t byte_size, std::string_view sha256);

// Removes root/relative; a missing file is success, anything but a regular file (or a link
// itself, which is removed without being followed) is left and reported as the file error.
Result<void> remove_file(const std::filesystem::path& root, std::string_view relative);

// Renames one file to another name in the same folder, atomically, replacing what lies there.
Result<void> rename_in_folder(const std::filesystem::path& root, std::string_view from_relative,
                              std::string_view to_relative);

// Flushes a file's data, or a folder's entries, to stable storage.
Result<void> sync_file(const std::filesystem::path& root, std::string_view relative);
Result<void> sync_folder(const std::filesystem::path& root, std::string_view folder);

// Creates root/folder and its missing parents (0777 before the process mask).
Result<void> create_folder(const std::filesystem::path& root, std::string_view folder);

// Creates root/relative exclusively and writes `bytes`, flushing the file and its folder.
// Answers false, writing nothing, when a file already lies there.
Result<bool> write_new_file(const std::filesystem::path& root, std::string_view relative,
                            std::string_view bytes);

// Reads a whole regular file of at most `limit` bytes; "Other" entries and larger files give
// nullopt. Missing files give nullopt too.
Result<std::optional<std::string>> read_small_file(const std::filesystem::path& root,
                                                   std::string_view relative, std::size_t limit);

// The file error for a failed system call, with the operating system's text in the log only.
CommandError file_error(std::string_view what, int error_number);

}  // namespace varnel::transfers

namespace varnel::transfers {

// Opens root/relative for reading and writing, creating it (0600) when missing and never
// truncating it; no link is followed.
Result<platform::UniqueFd> open_for_update(const std::filesystem::path& root,
                                           std::string_view relative);

// Claims on operation identifiers in flight in this process: while one staging step of an
// identifier holds its claim, a second one for the same identifier is refused, so that two
// attempts never write the same partial or final file at once.
class OperationClaim {
 public:
  // Nothing when the identifier is already claimed.
  static std::optional<OperationClaim> try_claim(std::string_view operation_id);
  OperationClaim(OperationClaim&& other) noexcept;
  OperationClaim& operator=(OperationClaim&&) = delete;
  ~OperationClaim();

 private:
  explicit OperationClaim(std::string id) : id_(std::move(id)) {}
  std::string id_;
};

// The claim of `operation_id`, or "external_file_operation_conflict".
Result<OperationClaim> claim_operation(std::string_view operation_id);

}  // namespace varnel::transfers
