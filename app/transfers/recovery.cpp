#include "app/transfers/recovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <set>
#include <tuple>
#include <vector>

#include "app/foundation/entity_id.hpp"
#include "app/platform/open_beneath.hpp"
#include "app/transfers/kinds.hpp"
#include "app/transfers/transfer_files.hpp"

namespace varnel::transfers {
namespace {

using library::sqlite::Connection;

// The kinds whose interrupted staging can be completed at start-up.
constexpr std::array kRecoverableKinds = {
    ExternalFileKind::Png,       ExternalFileKind::Jpeg,         ExternalFileKind::Gif,
    ExternalFileKind::Webp,      ExternalFileKind::Pdf,          ExternalFileKind::Veruzirav,
    ExternalFileKind::Varnelbackup, ExternalFileKind::GeneratedJson};

std::optional<ExternalFileKind> recoverable_kind(std::string_view name) {
  auto kind = parse_kind(name);
  if (!kind) return std::nullopt;
  for (ExternalFileKind recoverable : kRecoverableKinds) {
    if (recoverable == *kind) return *kind;
  }
  return std::nullopt;
}

Result<void> set_staging_state(const library::Database& database, std::string_view id,
                               std::string_view state, std::int64_t now) {
  return database.with_connection([&](Connection& connection) -> Result<void> {
    VARNEL_TRY(connection.execute(
        "UPDATE staged_external_imports SET state = ?1, updated_at = ?2 "
        "WHERE id = ?3 AND state = 'staging'",
        state, now, id));
    if (connection.changes() != 1) {
      return fail("external_file_state_changed",
                  "The staged external-file transfer changed during startup recovery.");
    }
    return {};
  });
}

// Settles one interrupted row: true when its file is complete and matches.
Result<bool> settle_staging_row(const std::filesystem::path& root, std::string_view id,
                                std::string_view final_path, std::int64_t byte_size,
                                std::string_view sha256) {
  const std::string partial = partial_relative_path(id);
  const Entry final_entry = VARNEL_TRY(inspect(root, final_path));
  if (final_entry.kind == EntryKind::Regular) {
    VARNEL_TRY(remove_file(root, partial));
  } else {
    const Entry partial_entry = VARNEL_TRY(inspect(root, partial));
    if (partial_entry.kind != EntryKind::Regular) return false;
    VARNEL_TRY(rename_in_folder(root, partial, final_path));
    VARNEL_TRY(sync_file(root, final_path));
    VARNEL_TRY(sync_folder(root, kImportsFolder));
  }
  const Entry placed = VARNEL_TRY(inspect(root, final_path));
  if (placed.kind != EntryKind::Regular || placed.byte_size != byte_size) return false;
  const FileDigest digest = VARNEL_TRY(hash_file(root, final_path));
  return digest.sha256 == sha256;
}

void remove_quietly(const std::filesystem::path& root, std::string_view relative) {
  (void)remove_file(root, relative);
}

// Removes the regular files and links directly in `folder` that `keep` does not name.
Result<void> remove_unknown_files(const std::filesystem::path& root, std::string_view folder,
                                  const std::set<std::string, std::less<>>& keep) {
  auto opened = platform::open_beneath(root, folder, O_RDONLY | O_DIRECTORY);
  if (!opened) {
    if (opened.error() == ENOENT) return {};
    return fail(file_error("open transfer folder", opened.error()));
  }
  const int folder_fd = opened->get();
  const int listing_fd = ::dup(folder_fd);
  if (listing_fd < 0) return fail(file_error("list transfer folder", errno));
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, CloseDir> listing(::fdopendir(listing_fd));
  if (!listing) {
    ::close(listing_fd);
    return fail(file_error("list transfer folder", errno));
  }
  std::vector<std::string> doomed;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) return fail(file_error("list transfer folder", errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    if (::fstatat(folder_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(file_error("inspect transfer entry", errno));
    }
    // Folders and special files are left alone; a link is removed, never followed.
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) continue;
    std::string relative(folder);
    relative += '/';
    relative += name;
    if (!keep.contains(relative)) doomed.emplace_back(name);
  }
  for (const std::string& name : doomed) {
    if (::unlinkat(folder_fd, name.c_str(), 0) != 0) {
      return fail(file_error("remove unknown transfer file", errno));
    }
  }
  return {};
}

}  // namespace

Result<void> reconcile_interrupted_staging(const library::Database& database,
                                           const platform::AppPaths& paths, const Clock& clock) {
  auto rows = VARNEL_TRY(database.with_connection([](Connection& connection) {
    return library::sqlite::or_database_error(connection.query_all<std::string, std::string, std::string, std::int64_t, std::string>(
        "SELECT id, detected_kind, relative_path, byte_size, sha256 FROM staged_external_imports "
        "WHERE state = 'staging'"));
  }));
  const std::int64_t now = VARNEL_TRY(read_clock(clock));
  for (const auto& [id, kind_text, relative_path, byte_size, sha256] : rows) {
    const auto kind = recoverable_kind(kind_text);
    if (!kind || !is_entity_id(id) ||
        relative_path != import_relative_path(id, kind_extension(*kind))) {
      VARNEL_TRY(set_staging_state(database, id, "failed", now));
      continue;
    }
    if (VARNEL_TRY(settle_staging_row(paths.root(), id, relative_path, byte_size, sha256))) {
      VARNEL_TRY(set_staging_state(database, id, "staged", now));
      continue;
    }
    VARNEL_TRY(remove_file(paths.root(), partial_relative_path(id)));
    VARNEL_TRY(remove_file(paths.root(), relative_path));
    VARNEL_TRY(set_staging_state(database, id, "failed", now));
  }
  return {};
}

Result<void> reconcile_transfer_area(const library::Database& database,
                                     const platform::AppPaths& paths, const Clock& clock) {
  const std::int64_t now = VARNEL_TRY(read_clock(clock));
  const std::filesystem::path& root = paths.root();
  std::set<std::string, std::less<>> keep;

  VARNEL_TRY(database.with_connection([&](Connection& connection) -> Result<void> {
    auto imports = VARNEL_TRY((connection.query_all<std::string, std::string, std::string,
                                                    std::string, std::int64_t>(
        "SELECT id, detected_kind, relative_path, state, expires_at FROM staged_external_imports "
        "WHERE state <> 'released'")));
    for (const auto& [id, kind_text, relative_path, state, expires_at] : imports) {
      const ExternalFileKind kind = VARNEL_TRY(parse_kind(kind_text));
      if (!is_entity_id(id) || relative_path != import_relative_path(id, kind_extension(kind))) {
        VARNEL_TRY(connection.execute(
            "UPDATE staged_external_imports SET state = 'failed', updated_at = ?2 WHERE id = ?1",
            id, now));
        continue;
      }
      const std::string partial = partial_relative_path(id);
      keep.insert(relative_path);
      keep.insert(partial);
      std::string effective_state = state;
      const Entry complete = VARNEL_TRY(inspect(root, relative_path));
      const Entry partial_entry = VARNEL_TRY(inspect(root, partial));
      if (state == "staging" && complete.kind == EntryKind::Missing &&
          partial_entry.kind == EntryKind::Regular) {
        VARNEL_TRY(rename_in_folder(root, partial, relative_path));
        VARNEL_TRY(sync_folder(root, kImportsFolder));
        VARNEL_TRY(connection.execute(
            "UPDATE staged_external_imports SET state = 'staged', updated_at = ?2 "
            "WHERE id = ?1 AND state = 'staging'",
            id, now));
        effective_state = "staging";
      } else if (complete.kind != EntryKind::Regular) {
        VARNEL_TRY(connection.execute(
            "UPDATE staged_external_imports SET state = 'failed', updated_at = ?2 WHERE id = ?1",
            id, now));
      }
      if (expires_at < now && effective_state != "consumed") {
        remove_quietly(root, relative_path);
        remove_quietly(root, partial);
        VARNEL_TRY(connection.execute(
            "UPDATE staged_external_imports SET state = 'released', released_at = ?2, "
            "updated_at = ?2 WHERE id = ?1 AND state <> 'consumed'",
            id, now));
      }
    }

    auto exports = VARNEL_TRY((connection.query_all<std::string, std::string, std::string,
                                                    std::int64_t>(
        "SELECT id, relative_path, state, expires_at FROM prepared_exports "
        "WHERE state <> 'released'")));
    for (const auto& [id, relative_path, state, expires_at] : exports) {
      const bool in_folder = names_file_in(relative_path, kExportsFolder);
      if (in_folder) keep.insert(relative_path);
      const Entry file = in_folder ? VARNEL_TRY(inspect(root, relative_path)) : Entry{};
      if (file.kind != EntryKind::Regular) {
        VARNEL_TRY(connection.execute(
            "UPDATE prepared_exports SET state = 'failed', updated_at = ?2 WHERE id = ?1", id, now));
      }
      if (expires_at < now) {
        if (in_folder) remove_quietly(root, relative_path);
        VARNEL_TRY(connection.execute(
            "UPDATE prepared_exports SET state = 'released', released_at = ?2, updated_at = ?2 "
            "WHERE id = ?1",
            id, now));
      }
    }
    return {};
  }));

  VARNEL_TRY(remove_unknown_files(root, kImportsFolder, keep));
  VARNEL_TRY(remove_unknown_files(root, kExportsFolder, keep));
  return {};
}

}  // namespace varnel::transfers
