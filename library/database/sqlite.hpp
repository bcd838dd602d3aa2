#pragma once

// A thin RAII layer over the SQLite C interface: a connection, a prepared statement with typed
// binds and strictly typed column reads, an immediate-transaction guard, and the connection's
// query helpers (execute, query_one, query_all) that make a read a few lines:
//
//   auto title = VARNEL_TRY(connection.query_one<std::string>(
//       "SELECT title FROM documents WHERE id = ?1", document_id));
//
// Outside values always travel as bound parameters; SQL text is only ever a constant of the
// program. Failures carry SQLite's own error text, which the database core puts into its
// sentences and every other subsystem turns into a CommandError with database_error().

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/expected.hpp"
#include "library/database/step_result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace varnel::library::sqlite {

struct Error {
  int code = 0;         // SQLite's extended result code; 0 for a decoding problem of ours
  std::string message;  // SQLite's own text, or a description of the decoding problem
};

// The message of a statement stopped by its connection's work limit (code SQLITE_INTERRUPT).
inline constexpr std::string_view kWorkLimitExceeded =
    "a query on this file did far more work than a file of its size can need, so it was stopped";

// A connection to a file from elsewhere lets each statement run this many virtual-machine
// instructions, plus kUntrustedWorkPerByte for each byte of the file and its write-ahead log. A
// query of this program visits each stored row a few times at most, and a row takes bytes: the
// heaviest statement of opening (SQLite's integrity check of small rows under four indexes) needs
// about 0.7 instructions per byte, opening a fresh library under 30,000 in all. A crafted file (a
// view over an endless recursive query, say) gets an error instead of running for ever.
inline constexpr std::uint64_t kUntrustedBaseWork = 20'000'000;
inline constexpr std::uint64_t kUntrustedWorkPerByte = 16;

namespace detail {
// The work limit of a connection, shared with its statements (which reset it when they start).
struct WorkLimit {
  std::uint64_t allowed = 0;  // 0: no limit
  std::uint64_t used = 0;
  bool exceeded = false;

  void start_statement() {
    used = 0;
    exceeded = false;
  }
};
}  // namespace detail

template <class T>
using SqlResult = Expected<T, Error>;

// Wraps a failure for a caller outside the database core: logs SQLite's text (target
// "database.operation", fields context and sqliteError) under the caller's event code, and
// returns the fixed "database_error" answer, so that no SQL reaches the interface.
CommandError database_error_at(std::string_view event, std::string_view context,
                               std::string_view error_text);
// The same with the event "database_operation_failed" and the caller's file:line as context.
CommandError database_error(const Error& error,
                            std::source_location where = std::source_location::current());

// VARNEL_TRY of an SqlResult in a function that returns a Result: the failure becomes
// database_error() with the place of the VARNEL_TRY as its context.
inline CommandError convert_error(std::type_identity<CommandError>, Error&& error,
                                  const std::source_location& where) {
  return database_error(error, where);
}

// Result<T> from SqlResult<T>, converting a failure with database_error().
template <class T>
Result<T> or_database_error(SqlResult<T>&& result,
                            std::source_location where = std::source_location::current()) {
  if (!result) return fail(database_error(result.error(), where));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

// The database core's failure sentence: `sentence`, then SQLite's text.
std::string with_error(std::string_view sentence, const Error& error);

// StepResult<T> from SqlResult<T>, a failure becoming with_error(sentence, ...); for the core's
// reads under VARNEL_TRY.
template <class T>
StepResult<T> or_sentence(std::string_view sentence, SqlResult<T>&& result) {
  if (!result) return unexpected(with_error(sentence, result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

enum class ColumnType { kInteger, kReal, kText, kBlob, kNull };

namespace detail {
template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;
template <class T>
inline constexpr bool always_false_v = false;

template <class... T>
struct RowOf {
  using type = std::tuple<T...>;
};
template <class T>
struct RowOf<T> {
  using type = T;
};
}  // namespace detail

// What a query helper yields per row: the column's type for one column, a tuple for several.
template <class... T>
using Row = typename detail::RowOf<T...>::type;

// A stored blob to bind without copying twice; the bytes must outlive the bind call only.
struct BlobRef {
  std::span<const std::byte> bytes;
};

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1, as in "?1". Text and blobs are copied by SQLite.
  SqlResult<void> bind(int index, std::nullptr_t);
  SqlResult<void> bind(int index, double value);
  SqlResult<void> bind(int index, std::string_view value);
  SqlResult<void> bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  SqlResult<void> bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  SqlResult<void> bind(int index, BlobRef value);
  template <std::integral I>
  SqlResult<void> bind(int index, I value) {
    return bind_int64(index, static_cast<std::int64_t>(value));
  }
  template <class T>
  SqlResult<void> bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, nullptr);
    return bind(index, *value);
  }
  // Binds the arguments to ?1, ?2, ... in order.
  template <class... Args>
  SqlResult<void> bind_all(const Args&... args) {
    SqlResult<void> result;
    int index = 0;
    ((result = result ? bind(++index, args) : std::move(result)), ...);
    return result;
  }

  // Advances: true when a row is ready, false when the statement has finished.
  SqlResult<bool> step();
  // Steps to the end, ignoring any rows (for statements that write).
  SqlResult<void> run();
  // Makes the statement ready to run again; bindings stay.
  void reset();
  // Sets every parameter back to NULL.
  void clear_bindings();

  int column_count() const;
  ColumnType column_type(int column) const;
  bool is_null(int column) const { return column_type(column) == ColumnType::kNull; }

  // Strict reads: the stored value must have the requested type (a real accepts an integer).
  SqlResult<std::int64_t> integer(int column) const;
  SqlResult<double> real(int column) const;
  SqlResult<std::string> text(int column) const;
  SqlResult<std::vector<std::byte>> blob(int column) const;
  // The same, with NULL read as nullopt.
  SqlResult<std::optional<std::int64_t>> optional_integer(int column) const;
  SqlResult<std::optional<std::string>> optional_text(int column) const;
  // An integer that must be 0 or 1.
  SqlResult<bool> boolean(int column) const;

  // A column read as T: std::int64_t, bool, double, std::string, std::vector<std::byte>, or
  // std::optional of one of them (NULL read as nullopt).
  template <class T>
  SqlResult<T> column(int index) const;
  // The current row read as T... (one type, or a tuple of several); the statement must have
  // exactly that many columns.
  template <class... T>
  SqlResult<Row<T...>> row() const;
  // Steps and reads up to `limit` rows (fewer when the statement finishes first).
  template <class... T>
  SqlResult<std::vector<Row<T...>>> rows(std::size_t limit);

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, detail::WorkLimit* limit)
      : db_(db), stmt_(stmt), limit_(limit) {}
  SqlResult<void> bind_int64(int index, std::int64_t value);
  SqlResult<void> check_bind(int rc) const;
  Error type_error(int column, const char* wanted) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  detail::WorkLimit* limit_ = nullptr;  // the connection's; outlives the statement
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens a database with SQLite's open flags, through the named file layer (null: SQLite's
  // default). A path with a NUL character is refused.
  static SqlResult<Connection> open(std::string_view path, int flags, const char* vfs = nullptr);
  // Opens a database file for reading in a way that creates, changes and deletes nothing on
  // disk, not even beside the file (see untouched_vfs.hpp). With `with_log`, the committed
  // transactions of an existing write-ahead log are read too (and a hot rollback journal makes
  // reading fail, as SQLite cannot roll it back); without, or when there is no log, the file
  // alone is read, as from read-only media (SQLite's "immutable"), whatever lies beside it.
  static SqlResult<Connection> open_untouched(const std::filesystem::path& path, bool with_log);
  // A private in-memory database (read-write, no SQLite mutex), for schema verifiers.
  static SqlResult<Connection> open_memory();

  bool is_open() const { return db_ != nullptr; }
  // Closes now; a failure to close is ignored (the handle is released in any case).
  void close();

  // Runs a batch of statements, each to completion, stopping at the first failure.
  SqlResult<void> execute(std::string_view sql);
  SqlResult<Statement> prepare(std::string_view sql);

  // The query helpers. sql is one statement (a second one is refused) whose parameters ?1, ?2,
  // ... take args in order (Statement::bind). Its prepared statement is kept on the connection
  // and reused by every later call with the same text; it is reset and its bindings cleared
  // before the call returns. Columns are read strictly (Statement::column) as T..., one type
  // giving rows of that type and several giving tuples.
  //
  // Runs one statement with bound arguments to completion.
  template <class... Args>
    requires(sizeof...(Args) > 0)
  SqlResult<void> execute(std::string_view sql, const Args&... args);
  // The first row, or nullopt when there is none.
  template <class... T, class... Args>
  SqlResult<std::optional<Row<T...>>> query_one(std::string_view sql, const Args&... args);
  // Every row, in the order the statement returns them.
  template <class... T, class... Args>
  SqlResult<std::vector<Row<T...>>> query_all(std::string_view sql, const Args&... args);

  // True outside an explicit transaction.
  bool autocommit() const;
  // Runs "ROLLBACK" when a transaction is open, ignoring its failure.
  void rollback_if_open();

  SqlResult<void> set_busy_timeout(std::chrono::milliseconds timeout);
  // The settings for a file that may come from elsewhere (the library, a backup, a sync copy):
  // SQLite's defensive mode (no writable schema, no direct writes to shadow tables), an
  // untrusted schema, so that functions and virtual tables a foreign file's triggers, views or
  // constraints name run only when SQLite rates them harmless, and a work limit for each
  // statement scaled to the size of the file (kUntrustedBaseWork, kUntrustedWorkPerByte).
  SqlResult<void> harden_for_untrusted_file();
  // Stops each statement (and each preparation) that runs more than `instructions` virtual-
  // machine instructions with the error kWorkLimitExceeded; the count starts again for every
  // statement run. Replaces an earlier limit.
  void limit_statement_work(std::uint64_t instructions);
  // Removes the limit: for a file that has been proven to hold only this program's schema, whose
  // own queries may grow with the data it gains.
  void lift_statement_work_limit();
  SqlResult<std::int64_t> user_version();
  SqlResult<void> set_user_version(std::int64_t version);

  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;
  Error last_error() const;

  sqlite3* raw() const { return db_; }

 private:
  explicit Connection(sqlite3* db);
  // The kept statement for sql, prepared on first use.
  SqlResult<Statement*> cached_statement(std::string_view sql);
  // Runs body(statement) on the kept statement of sql with args bound; resets it afterwards.
  template <class R, class Body, class... Args>
  SqlResult<R> with_cached(std::string_view sql, Body&& body, const Args&... args);

  sqlite3* db_ = nullptr;
  // Kept on the heap so that statements keep pointing at it when the connection moves.
  std::unique_ptr<detail::WorkLimit> work_limit_;
  std::map<std::string, Statement, std::less<>> cache_;  // finalised before the handle closes
};

// ---------------------------------------------------------------------------------------------
// Templates of the statement and the query helpers.

template <class T>
SqlResult<T> Statement::column(int index) const {
  if constexpr (detail::is_optional_v<T>) {
    if (is_null(index)) return T();
    return T(VARNEL_TRY(column<typename T::value_type>(index)));
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return integer(index);
  } else if constexpr (std::is_same_v<T, bool>) {
    return boolean(index);
  } else if constexpr (std::is_same_v<T, double>) {
    return real(index);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return text(index);
  } else if constexpr (std::is_same_v<T, std::vector<std::byte>>) {
    return blob(index);
  } else {
    static_assert(detail::always_false_v<T>, "no column reader for this type");
  }
}

template <class... T>
SqlResult<Row<T...>> Statement::row() const {
  static_assert(sizeof...(T) > 0, "name the column types to read");
  if (column_count() != static_cast<int>(sizeof...(T))) {
    return unexpected(Error{0, "the statement returns " + std::to_string(column_count()) +
                                   " columns, not " + std::to_string(sizeof...(T))});
  }
  if constexpr (sizeof...(T) == 1) {
    return column<T...>(0);
  } else {
    std::tuple<T...> out;
    std::optional<Error> failure;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      auto read = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        if (failure) return;
        auto value = column<std::tuple_element_t<N, std::tuple<T...>>>(static_cast<int>(N));
        if (value) {
          std::get<N>(out) = std::move(*value);
        } else {
          failure = std::move(value).error();
        }
      };
      (read(std::integral_constant<std::size_t, I>{}), ...);
    }(std::index_sequence_for<T...>{});
    if (failure) return unexpected(std::move(*failure));
    return out;
  }
}

template <class R, class Body, class... Args>
SqlResult<R> Connection::with_cached(std::string_view sql, Body&& body, const Args&... args) {
  Statement& kept = *VARNEL_TRY(cached_statement(sql));
  // Left reset and unbound by every path, so that no read stays open and no value is held.
  struct Tidy {
    Statement& statement;
    ~Tidy() {
      statement.reset();
      statement.clear_bindings();
    }
  } tidy{kept};
  VARNEL_TRY(kept.bind_all(args...));
  return body(kept);
}

template <class... Args>
  requires(sizeof...(Args) > 0)
SqlResult<void> Connection::execute(std::string_view sql, const Args&... args) {
  return with_cached<void>(sql, [](Statement& statement) { return statement.run(); }, args...);
}

template <class... T>
SqlResult<std::vector<Row<T...>>> Statement::rows(std::size_t limit) {
  std::vector<Row<T...>> rows;
  while (rows.size() < limit) {
    const bool more = VARNEL_TRY(step());
    if (!more) break;
    rows.push_back(VARNEL_TRY(row<T...>()));
  }
  return rows;
}

template <class... T, class... Args>
SqlResult<std::optional<Row<T...>>> Connection::query_one(std::string_view sql, const Args&... args) {
  using Answer = std::optional<Row<T...>>;
  return with_cached<Answer>(
      sql,
      [](Statement& statement) -> SqlResult<Answer> {
        auto first = VARNEL_TRY(statement.template rows<T...>(1));
        if (first.empty()) return Answer();
        return Answer(std::move(first.front()));
      },
      args...);
}

template <class... T, class... Args>
SqlResult<std::vector<Row<T...>>> Connection::query_all(std::string_view sql, const Args&... args) {
  return with_cached<std::vector<Row<T...>>>(
      sql,
      [](Statement& statement) {
        return statement.template rows<T...>(std::numeric_limits<std::size_t>::max());
      },
      args...);
}

// "BEGIN IMMEDIATE" now; rolled back when dropped without a successful commit().
class ImmediateTransaction {
 public:
  static SqlResult<ImmediateTransaction> begin(Connection& connection);
  ~ImmediateTransaction();
  ImmediateTransaction(ImmediateTransaction&& other) noexcept;
  ImmediateTransaction& operator=(ImmediateTransaction&&) = delete;
  ImmediateTransaction(const ImmediateTransaction&) = delete;
  ImmediateTransaction& operator=(const ImmediateTransaction&) = delete;

  // Commits. When the commit fails and the transaction is still open, it is rolled back.
  SqlResult<void> commit();
  // Rolls back now (ignoring a failure of the rollback itself).
  void rollback();

 private:
  explicit ImmediateTransaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_ = nullptr;  // null once committed or rolled back
};

}  // namespace varnel::library::sqlite
