#include "library/database/sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "app/foundation/logging.hpp"
#include "library/database/untouched_vfs.hpp"

namespace varnel::library::sqlite {

namespace {

Error error_of(sqlite3* db, int rc) {
  if (db == nullptr) return Error{rc, sqlite3_errstr(rc)};
  return Error{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

const char* type_name(ColumnType type) {
  switch (type) {
    case ColumnType::kInteger: return "integer";
    case ColumnType::kReal: return "real";
    case ColumnType::kText: return "text";
    case ColumnType::kBlob: return "blob";
    case ColumnType::kNull: return "null";
  }
  return "unknown";
}

// How often SQLite reports progress to the work limit, in virtual-machine instructions.
constexpr int kWorkCheckInterval = 1000;

int stop_beyond_limit(void* state) {
  auto* limit = static_cast<detail::WorkLimit*>(state);
  limit->used += kWorkCheckInterval;
  if (limit->used <= limit->allowed) return 0;
  limit->exceeded = true;
  return 1;
}

// The failure of a call that returned rc: the work limit's own text when it stopped the call.
Error failure_of(sqlite3* db, int rc, const detail::WorkLimit* limit) {
  if ((rc & 0xff) == SQLITE_INTERRUPT && limit != nullptr && limit->exceeded) {
    return Error{rc, std::string(kWorkLimitExceeded)};
  }
  return error_of(db, rc);
}

// kUntrustedBaseWork, plus kUntrustedWorkPerByte for each byte of the database file and its
// write-ahead log (none for a database in memory).
std::uint64_t untrusted_work_limit(sqlite3* db) {
  std::uint64_t bytes = 0;
  const char* main = sqlite3_db_filename(db, "main");
  if (main != nullptr && *main != '\0') {
    for (const char* name : {main, sqlite3_filename_wal(main)}) {
      if (name == nullptr) continue;
      std::error_code error;
      const auto size = std::filesystem::file_size(name, error);
      if (!error) bytes += size;
    }
  }
  constexpr std::uint64_t kMaxBytes =
      (std::numeric_limits<std::uint64_t>::max() - kUntrustedBaseWork) / kUntrustedWorkPerByte;
  return kUntrustedBaseWork + std::min(bytes, kMaxBytes) * kUntrustedWorkPerByte;
}

// SQLite lengths are int; anything longer cannot be bound in one piece.
bool fits_int(std::size_t size) {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

std::string with_error(std::string_view sentence, const Error& error) {
  std::string text(sentence);
  text += error.message;
  return text;
}

CommandError database_error_at(std::string_view event, std::string_view context,
                               std::string_view error_text) {
  json::Value fields = json::Value::object();
  fields["context"] = std::string(context);
  fields["sqliteError"] = std::string(error_text);
  logging::emit(logging::LogLevel::Error, "database.operation", event,
                "A local SQLite operation failed.", std::move(fields));
  return CommandError("database_error",
                      "The local database operation failed. See the varnel diagnostic log for details.");
}

CommandError database_error(const Error& error, std::source_location where) {
  std::string context = where.file_name();
  context += ':';
  context += std::to_string(where.line());
  return database_error_at("database_operation_failed", context, error.message);
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      limit_(std::exchange(other.limit_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    limit_ = std::exchange(other.limit_, nullptr);
  }
  return *this;
}

SqlResult<void> Statement::check_bind(int rc) const {
  if (rc == SQLITE_OK) return {};
  return unexpected(error_of(db_, rc));
}

SqlResult<void> Statement::bind(int index, std::nullptr_t) {
  return check_bind(sqlite3_bind_null(stmt_, index));
}

SqlResult<void> Statement::bind(int index, double value) {
  return check_bind(sqlite3_bind_double(stmt_, index, value));
}

SqlResult<void> Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

SqlResult<void> Statement::bind(int index, std::string_view value) {
  // An empty view may have no storage, and SQLite binds a null pointer as NULL, not as "".
  const char* data = value.data() != nullptr ? value.data() : "";
  return check_bind(
      sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

SqlResult<void> Statement::bind(int index, BlobRef value) {
  // A zero-length blob must still be a blob, not NULL.
  if (value.bytes.empty()) return check_bind(sqlite3_bind_zeroblob(stmt_, index, 0));
  return check_bind(
      sqlite3_bind_blob64(stmt_, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT));
}

SqlResult<bool> Statement::step() {
  // A statement that has not started (or was reset, or has finished) begins a new run.
  if (limit_ != nullptr && sqlite3_stmt_busy(stmt_) == 0) limit_->start_statement();
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return unexpected(failure_of(db_, rc, limit_));
}

SqlResult<void> Statement::run() {
  for (;;) {
    auto more = VARNEL_TRY(step());
    if (!more) return {};
  }
}

void Statement::reset() { sqlite3_reset(stmt_); }

void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

ColumnType Statement::column_type(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return ColumnType::kInteger;
    case SQLITE_FLOAT: return ColumnType::kReal;
    case SQLITE_TEXT: return ColumnType::kText;
    case SQLITE_BLOB: return ColumnType::kBlob;
    default: return ColumnType::kNull;
  }
}

Error Statement::type_error(int column, const char* wanted) const {
  const char* name = sqlite3_column_name(stmt_, column);
  std::string message = "column ";
  message += name != nullptr ? name : std::to_string(column);
  message += " holds ";
  message += type_name(column_type(column));
  message += ", not ";
  message += wanted;
  return Error{0, std::move(message)};
}

SqlResult<std::int64_t> Statement::integer(int column) const {
  if (column_type(column) != ColumnType::kInteger) return unexpected(type_error(column, "integer"));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

SqlResult<double> Statement::real(int column) const {
  const ColumnType type = column_type(column);
  if (type != ColumnType::kReal && type != ColumnType::kInteger) {
    return unexpected(type_error(column, "real"));
  }
  return sqlite3_column_double(stmt_, column);
}

SqlResult<std::string> Statement::text(int column) const {
  if (column_type(column) != ColumnType::kText) return unexpected(type_error(column, "text"));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr) return std::string();
  return std::string(data, static_cast<std::size_t>(size));
}

SqlResult<std::vector<std::byte>> Statement::blob(int column) const {
  if (column_type(column) != ColumnType::kBlob) return unexpected(type_error(column, "blob"));
  const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) return std::vector<std::byte>();
  return std::vector<std::byte>(data, data + size);
}

SqlResult<std::optional<std::int64_t>> Statement::optional_integer(int column) const {
  if (is_null(column)) return std::optional<std::int64_t>();
  auto value = VARNEL_TRY(integer(column));
  return std::optional<std::int64_t>(value);
}

SqlResult<bool> Statement::boolean(int column) const {
  if (column_type(column) != ColumnType::kInteger) return unexpected(type_error(column, "boolean"));
  const auto value = sqlite3_column_int64(stmt_, column);
  if (value != 0 && value != 1) {
    const char* name = sqlite3_column_name(stmt_, column);
    return unexpected(Error{0, "column " + std::string(name != nullptr ? name : std::to_string(column)) +
                                   " holds " + std::to_string(value) + ", not a boolean"});
  }
  return value == 1;
}

SqlResult<std::optional<std::string>> Statement::optional_text(int column) const {
  if (is_null(column)) return std::optional<std::string>();
  auto value = VARNEL_TRY(text(column));
  return std::optional<std::string>(std::move(value));
}

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection(sqlite3* db) : db_(db), work_limit_(std::make_unique<detail::WorkLimit>()) {}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      work_limit_(std::move(other.work_limit_)),
      cache_(std::move(other.cache_)) {
  other.cache_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    work_limit_ = std::move(other.work_limit_);
    cache_ = std::move(other.cache_);
    other.cache_.clear();
  }
  return *this;
}

SqlResult<Connection> Connection::open(std::string_view path, int flags, const char* vfs) {
  if (path.find('\0') != std::string_view::npos) {
    return unexpected(Error{SQLITE_CANTOPEN, "the path contains a NUL character"});
  }
  const std::string path_text(path);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path_text.c_str(), &db, flags, vfs);
  if (rc != SQLITE_OK) {
    Error error = error_of(db, rc);
    sqlite3_close_v2(db);
    return unexpected(std::move(error));
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

SqlResult<Connection> Connection::open_untouched(const std::filesystem::path& path, bool with_log) {
  const std::string& native = path.native();
  // SQLite reads a log only beside a file with content (it would delete one beside an empty
  // file); without a log, the file alone is all there is.
  std::error_code error;
  const auto present = [&](const char* suffix) {
    std::error_code ignored;
    return std::filesystem::exists(native + suffix, ignored);
  };
  const bool log_to_read = with_log && std::filesystem::file_size(path, error) > 0 && !error &&
                           (present("-wal") || present("-journal"));
  if (log_to_read) return open(native, SQLITE_OPEN_READONLY, untouched_vfs_name());
  if (native.find('\0') != std::string::npos) {
    return unexpected(Error{SQLITE_CANTOPEN, "the path contains a NUL character"});
  }
  // A URI names the file: every byte but unreserved ones and "/" is percent-encoded.
  std::string uri = "file:";
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : native) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 0x0f]);
    }
  }
  uri += "?immutable=1";
  return open(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, untouched_vfs_name());
}

SqlResult<Connection> Connection::open_memory() {
  return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                              SQLITE_OPEN_NOMUTEX);
}

void Connection::close() {
  cache_.clear();  // the kept statements are finalised first
  if (db_ != nullptr) {
    // close_v2 defers the release of a handle that still has statements; none should remain.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

SqlResult<void> Connection::execute(std::string_view sql) {
  const char* cursor = sql.data();
  const char* const end = sql.data() + sql.size();
  while (cursor < end) {
    const auto remaining = static_cast<std::size_t>(end - cursor);
    if (!fits_int(remaining)) return unexpected(Error{SQLITE_TOOBIG, "the SQL text is too long"});
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    work_limit_->start_statement();
    const int rc = sqlite3_prepare_v2(db_, cursor, static_cast<int>(remaining), &stmt, &tail);
    if (rc != SQLITE_OK) return unexpected(failure_of(db_, rc, work_limit_.get()));
    if (stmt == nullptr) break;  // only white space or comments were left
    Statement statement(db_, stmt, work_limit_.get());
    if (auto ran = statement.run(); !ran) return ran;
    if (tail == nullptr || tail <= cursor) break;
    cursor = tail;
  }
  return {};
}

SqlResult<Statement> Connection::prepare(std::string_view sql) {
  if (!fits_int(sql.size())) return unexpected(Error{SQLITE_TOOBIG, "the SQL text is too long"});
  sqlite3_stmt* stmt = nullptr;
  // Preparing may read the schema, which runs statements of SQLite's own.
  work_limit_->start_statement();
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return unexpected(failure_of(db_, rc, work_limit_.get()));
  }
  if (stmt == nullptr) return unexpected(Error{SQLITE_MISUSE, "the SQL text holds no statement"});
  return Statement(db_, stmt, work_limit_.get());
}

SqlResult<Statement*> Connection::cached_statement(std::string_view sql) {
  if (auto kept = cache_.find(sql); kept != cache_.end()) return &kept->second;
  if (!fits_int(sql.size())) return unexpected(Error{SQLITE_TOOBIG, "the SQL text is too long"});
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // Preparing may read the schema, which runs statements of SQLite's own.
  work_limit_->start_statement();
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return unexpected(failure_of(db_, rc, work_limit_.get()));
  }
  if (stmt == nullptr) return unexpected(Error{SQLITE_MISUSE, "the SQL text holds no statement"});
  Statement statement(db_, stmt, work_limit_.get());
  // Anything after the statement but white space and comments is a second statement.
  if (tail != nullptr && tail < sql.data() + sql.size()) {
    sqlite3_stmt* next = nullptr;
    work_limit_->start_statement();
    const int next_rc = sqlite3_prepare_v2(
        db_, tail, static_cast<int>(sql.data() + sql.size() - tail), &next, nullptr);
    sqlite3_finalize(next);
    if (next_rc != SQLITE_OK || next != nullptr) {
      return unexpected(Error{SQLITE_MISUSE, "the SQL text holds more than one statement"});
    }
  }
  return &cache_.emplace(std::string(sql), std::move(statement)).first->second;
}

bool Connection::autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

void Connection::rollback_if_open() {
  if (db_ != nullptr && !autocommit()) (void)execute("ROLLBACK");
}

SqlResult<void> Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
  const auto ms = timeout.count();
  const int clamped =
      ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
  const int rc = sqlite3_busy_timeout(db_, clamped);
  if (rc != SQLITE_OK) return unexpected(error_of(db_, rc));
  return {};
}

SqlResult<void> Connection::harden_for_untrusted_file() {
  int now = -1;
  int rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &now);
  if (rc != SQLITE_OK) return unexpected(error_of(db_, rc));
  if (now != 1) return unexpected(Error{SQLITE_ERROR, "SQLite did not turn on its defensive mode"});
  rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &now);
  if (rc != SQLITE_OK) return unexpected(error_of(db_, rc));
  if (now != 0) return unexpected(Error{SQLITE_ERROR, "SQLite kept trusting the schema"});
  limit_statement_work(untrusted_work_limit(db_));
  return {};
}

void Connection::limit_statement_work(std::uint64_t instructions) {
  work_limit_->allowed = instructions;
  work_limit_->start_statement();
  sqlite3_progress_handler(db_, kWorkCheckInterval, stop_beyond_limit, work_limit_.get());
}

void Connection::lift_statement_work_limit() {
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  work_limit_->allowed = 0;
  work_limit_->start_statement();
}

SqlResult<std::int64_t> Connection::user_version() {
  auto statement = VARNEL_TRY(prepare("PRAGMA user_version"));
  auto row = VARNEL_TRY(statement.step());
  if (!row) return unexpected(Error{SQLITE_ERROR, "PRAGMA user_version returned no row"});
  return statement.integer(0);
}

SqlResult<void> Connection::set_user_version(std::int64_t version) {
  // A pragma takes no parameters; the value is an integer of the program, never outside text.
  return execute("PRAGMA user_version = " + std::to_string(version));
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

Error Connection::last_error() const { return error_of(db_, sqlite3_errcode(db_)); }

// ---------------------------------------------------------------------------------------------
// ImmediateTransaction

SqlResult<ImmediateTransaction> ImmediateTransaction::begin(Connection& connection) {
  VARNEL_TRY(connection.execute("BEGIN IMMEDIATE"));
  return ImmediateTransaction(connection);
}

ImmediateTransaction::~ImmediateTransaction() { rollback(); }

ImmediateTransaction::ImmediateTransaction(ImmediateTransaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

SqlResult<void> ImmediateTransaction::commit() {
  if (connection_ == nullptr) return unexpected(Error{SQLITE_MISUSE, "no transaction is open"});
  auto committed = connection_->execute("COMMIT");
  // A failed COMMIT may leave the transaction open (SQLITE_BUSY); it must not linger.
  if (!committed) connection_->rollback_if_open();
  connection_ = nullptr;
  return committed;
}

void ImmediateTransaction::rollback() {
  if (connection_ != nullptr) {
    connection_->rollback_if_open();
    connection_ = nullptr;
  }
}

}  // namespace varnel::library::sqlite
