#include "app/shell/bridge/intake.hpp"

#include <exception>

#include "app/foundation/logging.hpp"
#include "app/foundation/thread_name.hpp"

namespace varnel::shell::bridge {

Intake::Intake(Bridge& bridge) : bridge_(bridge), thread_([this] { run(); }) {}

Intake::~Intake() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  thread_.join();
}

void Intake::submit(std::string text, permissions::Caller caller, Reply reply) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{std::move(text), caller, std::move(reply)});
  }
  queued_.notify_one();
}

void Intake::reset_page() {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{});
  }
  queued_.notify_one();
}

void Intake::run() {
  set_current_thread_name("varnel-bridge-intake");
  for (;;) {
    Call call;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !calls_.empty(); });
      if (stopping_) return;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    handle(std::move(call));
  }
}

void Intake::handle(Call call) {
  if (!call.reply) {
    bridge_.reset_page();
    return;
  }
  try {
    auto message = json::parse_strict(call.text);
    if (!message) {
      call.reply(error_reply("The bridge message could not be read."));
      return;
    }
    bridge_.handle(*message, call.caller, call.reply);
  } catch (...) {
    // A bug: the call is answered and the intake goes on with the next one.
    logging::report_panic("bridge intake");
    call.reply(error_reply("The bridge message could not be handled."));
  }
}

}  // namespace varnel::shell::bridge
