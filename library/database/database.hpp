#pragma once

// The library database: one SQLite connection behind one lock, shared by reference counting.
//
// Database::open recognises the file's schema lineage, refuses what this build cannot serve
// before writing anything, sets the connection pragmas, creates or migrates the schema and
// checks integrity. Afterwards every read and write of every subsystem runs through
// with_connection, which serialises them; a caller that writes opens its own immediate
// transaction (sqlite::ImmediateTransaction).

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/foundation/error.hpp"
#include "app/foundation/poisonable_mutex.hpp"
#include "app/foundation/clock.hpp"
#include "library/database/lineage.hpp"
#include "library/database/payload_validators.hpp"
#include "library/database/release_scripts.hpp"
#include "library/database/sqlite.hpp"
#include "library/database/step_result.hpp"

namespace varnel::library {

inline constexpr std::string_view kDatabaseLockPoisonedCode = "database_lock_poisoned";
inline constexpr std::string_view kDatabaseLockPoisonedMessage =
    "The local database lock could not be acquired. Restart Varnel.";
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};

struct OpenOptions {
  // The release scripts to serve; null means the ones compiled into the program.
  const release::ReleaseScripts* scripts = nullptr;
  // The clock of ledger rows; empty means the process clock.
  Clock clock;
  // The checks of stored payloads that every validation runs; null means none. The
  // application passes its own set (app::AppContext::payload_validators).
  const release::PayloadValidators* payloads = nullptr;
};

namespace detail {
template <class R>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

// The "database_operation_completed" debug event, emitted after the lock is released.
void emit_operation_completed(std::chrono::steady_clock::duration wait,
                              std::chrono::steady_clock::duration execution, bool failed);
}  // namespace detail

class Database {
 public:
  // Opens (creating when missing) the library at path and brings it to the current release
  // schema. A failure is a complete sentence for the start-up dialog or the calling flow.
  static StepResult<Database> open(const std::filesystem::path& path, const OpenOptions& options = {});

  // Runs f(sqlite::Connection&) with exclusive use of the connection and returns its Result
  // unchanged. Waits for the lock without a time limit. An exception that escapes f poisons the
  // lock for the life of this handle: that call rethrows, and every later call answers
  // "database_lock_poisoned" without running its function.
  template <class F>
    requires std::invocable<F&, sqlite::Connection&>
  auto with_connection(F&& f) const -> std::invoke_result_t<F&, sqlite::Connection&>;

  // Whether an exception has escaped a function run by with_connection.
  bool poisoned() const;

 private:
  struct Shared {
    PoisonableMutex mutex;  // poisoned for good once an exception escaped a holder
    sqlite::Connection connection;
  };

  explicit Database(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<Shared> shared_;
};

template <class F>
  requires std::invocable<F&, sqlite::Connection&>
auto Database::with_connection(F&& f) const -> std::invoke_result_t<F&, sqlite::Connection&> {
  using R = std::invoke_result_t<F&, sqlite::Connection&>;
  static_assert(detail::IsResult<R>::value, "the function must return a Result<T>");
  using Steady = std::chrono::steady_clock;

  const auto t0 = Steady::now();
  Steady::time_point t1;
  Steady::time_point t2;
  std::optional<R> result;
  {
    auto guard = shared_->mutex.lock();
    if (!guard) {
      return fail(std::string(kDatabaseLockPoisonedCode), std::string(kDatabaseLockPoisonedMessage));
    }
    t1 = Steady::now();
    result.emplace(f(shared_->connection));
    t2 = Steady::now();
  }
  detail::emit_operation_completed(t1 - t0, t2 - t1, !result->has_value());
  return std::move(*result);
}

// The schema identity of a database file that is not the live library (a backup snapshot, an
// upgrade checkpoint): its lineage text as stored and its user_version. Reads only.
struct SchemaIdentity {
  std::string lineage;
  std::int64_t version = 0;

  bool operator==(const SchemaIdentity&) const = default;
};

Result<SchemaIdentity> schema_identity(sqlite::Connection& connection,
                                       const release::PayloadValidators& payloads,
                                       const release::ReleaseScripts& scripts =
                                           release::ReleaseScripts::bundled());

// Succeeds when a backup snapshot belongs to a lineage this build can restore and passes its
// validation (payloads: the installed payload checks); otherwise the CommandError
// "invalid_backup". Reads only.
Result<void> validate_backup_lineage(sqlite::Connection& connection,
                                     const release::PayloadValidators& payloads,
                                     const release::ReleaseScripts& scripts =
                                         release::ReleaseScripts::bundled());

}  // namespace varnel::library
