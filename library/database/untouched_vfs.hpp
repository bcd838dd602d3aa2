#pragma once

// A SQLite file layer for reading a database that must stay exactly as it is, files beside it
// included. SQLite's own read-only mode still creates an empty write-ahead log and a 32 KiB
// shared-memory index beside a database in WAL mode, and writes that index; this layer opens
// the database and an existing log for reading only, creates and deletes nothing, and keeps
// the log's index in private memory (SQLite's own fallback for a shared-memory file it may not
// write). Temporary files of SQLite's own (sorting, for example) are private, nameless and
// removed when closed; they pass through unchanged.

namespace varnel::library::sqlite {

// The name of the layer, registered with SQLite on first use (never as the default).
const char* untouched_vfs_name();

}  // namespace varnel::library::sqlite
