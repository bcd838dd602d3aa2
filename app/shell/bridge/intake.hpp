#pragma once

// Where the page's calls enter the bridge. The window's thread receives each call as JSON text
// and hands it over here at once; a thread of the intake decodes it (strict JSON) and passes it
// to the bridge, one call after the other in the order they came, so that a large call never
// holds up the window. The end of a page goes through the same queue, so listeners registered by
// calls of the old page are dropped after those calls, never before them.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/shell/bridge/bridge.hpp"

namespace varnel::shell::bridge {

class Intake {
 public:
  // Starts the intake's thread. The bridge must outlive the intake.
  explicit Intake(Bridge& bridge);
  // Stops the thread; calls still queued are dropped unanswered.
  ~Intake();
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;

  // Queues one call: its JSON text, who sent it, and where its answer goes (called once, from
  // any thread).
  void submit(std::string text, permissions::Caller caller, Reply reply);
  // Queues the end of the page (Bridge::reset_page) behind the calls already queued.
  void reset_page();

 private:
  struct Call {
    std::string text;
    permissions::Caller caller;
    Reply reply;  // empty: the end of the page
  };

  void run();
  void handle(Call call);

  Bridge& bridge_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Call> calls_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace varnel::shell::bridge
