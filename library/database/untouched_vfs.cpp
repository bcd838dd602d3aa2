#include "library/database/untouched_vfs.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace varnel::library::sqlite {

namespace {

// What SQLite holds for one open file: ours first, the default layer's file after it.
struct UntouchedFile {
  sqlite3_file base;
  sqlite3_file* real;
  bool writable;  // a temporary file of SQLite's own
};

constexpr std::size_t kRealOffset =
    (sizeof(UntouchedFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

sqlite3_vfs* g_default = nullptr;  // the layer below, fixed at registration

UntouchedFile* own(sqlite3_file* file) { return reinterpret_cast<UntouchedFile*>(file); }
sqlite3_file* real(sqlite3_file* file) { return own(file)->real; }

int file_close(sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); }
int file_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int file_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (!own(file)->writable) return SQLITE_READONLY;
  return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (!own(file)->writable) return SQLITE_READONLY;
  return real(file)->pMethods->xTruncate(real(file), size);
}
int file_sync(sqlite3_file* file, int flags) {
  if (!own(file)->writable) return SQLITE_OK;
  return real(file)->pMethods->xSync(real(file), flags);
}
int file_size(sqlite3_file* file, sqlite3_int64* size) {
  return real(file)->pMethods->xFileSize(real(file), size);
}
int file_lock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int file_unlock(sqlite3_file* file, int level) {
  return real(file)->pMethods->xUnlock(real(file), level);
}
int file_check_reserved(sqlite3_file* file, int* out) {
  return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int file_control(sqlite3_file* file, int op, void* argument) {
  return real(file)->pMethods->xFileControl(real(file), op, argument);
}
int file_sector_size(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
int file_device(sqlite3_file* file) {
  return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

// The shared-memory index is never opened: SQLite is told it exists but may not be written, and
// then rebuilds the index of the log in its own memory.
int shm_map(sqlite3_file*, int, int, int, void volatile** page) {
  *page = nullptr;
  return SQLITE_READONLY_CANTINIT;
}
// The index is private, so there is nobody to lock against.
int shm_lock(sqlite3_file*, int, int, int) { return SQLITE_OK; }
void shm_barrier(sqlite3_file*) { std::atomic_thread_fence(std::memory_order_seq_cst); }
int shm_unmap(sqlite3_file*, int) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    2,           file_close,   file_read,          file_write,   file_truncate,
    file_sync,   file_size,    file_lock,          file_unlock,  file_check_reserved,
    file_control, file_sector_size, file_device,   shm_map,      shm_lock,
    shm_barrier, shm_unmap,    nullptr,            nullptr,
};

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  UntouchedFile* opened = own(file);
  opened->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  // The database, its log and its journals are read only and never created; everything else
  // is a nameless temporary file of SQLite's own.
  constexpr int kFilesOfTheDatabase =
      SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;
  opened->writable = (flags & kFilesOfTheDatabase) == 0;
  if (!opened->writable) {
    flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE |
               SQLITE_OPEN_EXCLUSIVE);
    flags |= SQLITE_OPEN_READONLY;
  }
  const int rc = g_default->xOpen(g_default, name, opened->real, flags, out_flags);
  file->pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
  return rc;
}

// Nothing is ever deleted: not a log, not a journal.
int vfs_delete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_default->xAccess(g_default, name, flags, out);
}
int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_default->xFullPathname(g_default, name, size, out);
}
int vfs_randomness(sqlite3_vfs*, int size, char* out) {
  return g_default->xRandomness(g_default, size, out);
}
int vfs_sleep(sqlite3_vfs*, int micros) { return g_default->xSleep(g_default, micros); }
int vfs_current_time(sqlite3_vfs*, double* now) { return g_default->xCurrentTime(g_default, now); }
int vfs_last_error(sqlite3_vfs*, int size, char* out) {
  return g_default->xGetLastError(g_default, size, out);
}
int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
  return g_default->xCurrentTimeInt64(g_default, now);
}

constexpr const char* kName = "varnel-untouched";

}  // namespace

const char* untouched_vfs_name() {
  static std::once_flag registered;
  static sqlite3_vfs layer{};
  std::call_once(registered, [] {
    g_default = sqlite3_vfs_find(nullptr);
    layer.iVersion = 2;
    layer.szOsFile = static_cast<int>(kRealOffset) + g_default->szOsFile;
    layer.mxPathname = g_default->mxPathname;
    layer.zName = kName;
    layer.xOpen = vfs_open;
    layer.xDelete = vfs_delete;
    layer.xAccess = vfs_access;
    layer.xFullPathname = vfs_full_pathname;
    layer.xRandomness = vfs_randomness;
    layer.xSleep = vfs_sleep;
    layer.xCurrentTime = vfs_current_time;
    layer.xGetLastError = vfs_last_error;
    layer.xCurrentTimeInt64 = vfs_current_time_int64;
    sqlite3_vfs_register(&layer, 0);
  });
  return kName;
}

}  // namespace varnel::library::sqlite
