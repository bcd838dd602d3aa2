#pragma once

// The library session gate. Every command that touches the library runs under a lease of the
// current library; replacing the library (a live restore) waits until no lease is held and
// refuses new leases while it runs, and a replacement that changed the library advances the
// library generation. A call prepared against an older generation is refused instead of being
// run against the new library.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/commands/invocation.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/foundation/poisonable_mutex.hpp"

namespace varnel::app {
class AppContext;
}

namespace varnel::app::library_session {

inline constexpr const char* kGenerationChangedCode = "library_generation_changed";
inline constexpr const char* kGenerationChangedMessage =
    "The active library changed. Refresh this view; the old request was not executed.";
inline constexpr const char* kRestoreInProgressCode = "library_restore_in_progress";
inline constexpr const char* kRestoreInProgressMessage =
    "The library is being restored. Wait for restoration to finish before making changes.";
inline constexpr const char* kRecoveryRequiredCode = "library_recovery_required";
inline constexpr const char* kRecoveryRequiredMessage =
    "Library activation could not finish safely. Preserve the backup and recovery files and "
    "reopen Varnel for recovery. No new library commands are admitted.";
inline constexpr const char* kInvalidGenerationCode = "invalid_library_generation";
inline constexpr const char* kInvalidGenerationMessage =
    "The library generation must be a nonnegative integer.";

// The receipt a completed live restore leaves in the application data folder
// ("library-last-restore.json").
struct RestoreReceipt {
  std::string operation_id;
  std::uint64_t deck_count = 0;
  std::uint64_t card_count = 0;
  std::uint64_t document_count = 0;
  std::uint64_t template_count = 0;
  std::uint64_t review_count = 0;
  std::uint64_t asset_count = 0;
  bool restart_required = false;
  bool completed = false;
};
constexpr auto json_record(json::Tag<RestoreReceipt>) {
  using R = RestoreReceipt;
  return json::record<R>("RestoreReceipt", json::required("operationId", &R::operation_id),
                         json::required("deckCount", &R::deck_count), json::required("cardCount", &R::card_count),
                         json::required("documentCount", &R::document_count),
                         json::required("templateCount", &R::template_count),
                         json::required("reviewCount", &R::review_count),
                         json::required("assetCount", &R::asset_count),
                         json::required("restartRequired", &R::restart_required),
                         json::required("completed", &R::completed));
}

// The answer of get_library_session.
struct SessionStatus {
  std::uint64_t generation = 0;
  // No replacement runs, recovery is not required and (for the command) start-up has published
  // the library database.
  bool ready = false;
  bool restoring = false;
  bool recovery_required = false;
  // The receipt of the last completed live restore, or null.
  std::optional<RestoreReceipt> last_restore;
};
constexpr auto json_record(json::Tag<SessionStatus>) {
  using R = SessionStatus;
  return json::record<R>("SessionStatus", json::required("generation", &R::generation),
                         json::required("ready", &R::ready), json::required("restoring", &R::restoring),
                         json::required("recoveryRequired", &R::recovery_required),
                         json::optional("lastRestore", &R::last_restore));
}

class Session;

// Proof that one unit of work may use the library. Releasing it (end of scope, or release())
// gives the lease back. It may be released on another thread than the one that took it.
class Lease {
 public:
  Lease(Lease&& other) noexcept = default;
  Lease& operator=(Lease&& other) noexcept;
  ~Lease() { release(); }

  void release();

 private:
  friend class Session;
  explicit Lease(std::shared_ptr<Session> session) : session_(std::move(session)) {}
  std::shared_ptr<Session> session_;
};

// Held by the code that replaces the library, from begin_restore until finish. Released without
// finish, it abandons the replacement: the session leaves the restoring state and, once the
// holder has marked that it started altering the library files, requires recovery.
class Replacement {
 public:
  Replacement(Replacement&& other) noexcept = default;
  Replacement& operator=(Replacement&&) = delete;
  ~Replacement();

  // Marks that the library files are being altered: abandoning from now on requires recovery.
  void set_recovery_on_abandon() { recovery_on_abandon_ = true; }

  // Ends the replacement; a changed library advances the generation. Returns the generation now
  // current.
  Result<std::uint64_t> finish(bool changed) &&;

 private:
  friend class Session;
  explicit Replacement(std::shared_ptr<Session> session) : session_(std::move(session)) {}
  std::shared_ptr<Session> session_;
  bool recovery_on_abandon_ = false;
  bool finished_ = false;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  static std::shared_ptr<Session> create();

  // Admits one unit of work at the requested generation (absent counts as 0).
  Result<Lease> enter(std::optional<std::uint64_t> generation);
  // Admits work that the application starts itself, at whatever generation is current.
  Result<Lease> enter_current();
  // The session's own status: last_restore null and ready meaning only that neither a
  // replacement runs nor recovery is required.
  Result<SessionStatus> status() const;
  // Starts a replacement: refuses new leases, then blocks until every lease is released. Must
  // run on a thread that may block (never an executor's or the window's).
  Result<Replacement> begin_restore(std::optional<std::uint64_t> generation);
  // True while any lease is held (and forever once the session's lock is broken).
  bool has_active_requests() const;

  // Leases held now; for diagnostics and tests.
  std::uint64_t active_lease_count() const;

 private:
  friend class Lease;
  friend class Replacement;
  Session() = default;

  struct State {
    std::uint64_t generation = 0;
    std::uint64_t active_leases = 0;
    bool restoring = false;
    bool recovery_required = false;
  };

  // The admission checks shared by enter and begin_restore, in their fixed order (after the
  // lock check).
  static std::optional<CommandError> admission_error(const State& state,
                                                     std::optional<std::uint64_t> generation);
  void release_lease();
  void abandon(bool recovery_on_abandon);

  // Poisoned ("broken") when an exception unwinds through a section under it: the state can no
  // longer be trusted, and the gate refuses everything from then on.
  mutable PoisonableMutex mutex_;
  std::condition_variable drained_;
  State state_;
};

// Reads the requested generation from a call's argument payload: absent, null, a non-object
// payload or raw bytes give nullopt; a non-negative integer that fits 64 bits is the generation;
// anything else is "invalid_library_generation".
Result<std::optional<std::uint64_t>> requested_generation(const commands::Payload& payload);

// The body of the command get_library_session.
Result<SessionStatus> get_library_session(const AppContext& app);

// The invoke handler: every command call from the interface enters here. It admits the call
// through the gate and hands it with its lease to the executors; a refusal answers the call.
// A command declared to be admitted without a lease (the session status, the live restore)
// passes straight to the executors.
void handle(commands::Invocation invocation);

}  // namespace varnel::app::library_session
