#pragma once

// A command path without start-up: an application context with its own router (the system table
// plus test commands), called exactly as the window calls it, through the session gate.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands/app_context.hpp"
#include "app/commands/invocation.hpp"
#include "app/commands/router.hpp"
#include "app/commands/session_gate.hpp"

namespace varnel::app::commands::testing {

class CommandHarness {
 public:
  explicit CommandHarness(std::vector<CommandSpec> extra = {},
                          const std::function<void(Router&)>& register_commands = {}) {
    auto router = std::make_shared<Router>(std::move(extra));
    if (register_commands) register_commands(*router);
    app = std::make_shared<AppContext>(nullptr, nullptr, std::move(router));
  }
  ~CommandHarness() { app->shutdown(); }

  // Sends a call; the future holds its answer.
  std::future<CallOutcome> send(const std::string& name, Payload payload) {
    auto promise = std::make_shared<std::promise<CallOutcome>>();
    auto future = promise->get_future();
    Invocation invocation{name, std::move(payload),
                          Responder([promise](CallOutcome o) { promise->set_value(std::move(o)); }),
                          app};
    library_session::handle(std::move(invocation));
    return future;
  }

  // Sends a call and waits for its answer (a test failure after five seconds).
  CallOutcome call(const std::string& name, json::Value args = json::Value::object()) {
    auto future = send(name, std::move(args));
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer from " << name;
      return CallOutcome::text("no answer");
    }
    return future.get();
  }

  // A synchronous command is answered before its lease ends (the lease ends when the router
  // returns), so a test that counts leases after an answer waits for the count to settle.
  std::uint64_t settled_lease_count() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::uint64_t count = app->session().active_lease_count();
    while (count != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      count = app->session().active_lease_count();
    }
    return count;
  }

  std::shared_ptr<AppContext> app;
};

// The error code of a rejection with an error object, or "" for anything else.
inline std::string error_code(const CallOutcome& outcome) {
  auto error = outcome.command_error();
  return error ? error->code : std::string();
}

// A latch that a test command waits on, so that a test controls when it ends.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  bool wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace varnel::app::commands::testing
