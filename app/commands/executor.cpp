#include "app/commands/executor.hpp"

#include <limits>
#include <system_error>

#include "app/commands/app_context.hpp"
#include "app/commands/router.hpp"
#include "app/foundation/logging.hpp"
#include "app/foundation/thread_name.hpp"

namespace varnel::app::execution {
namespace {

std::uint64_t saturating_micros(std::chrono::steady_clock::duration d) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  if (micros <= 0) return 0;
  return static_cast<std::uint64_t>(micros);
}

}  // namespace

bool is_control(const commands::Router& router, std::string_view command) {
  const commands::CommandSpec* spec = router.find(command);
  return spec != nullptr && spec->lane == commands::Lane::kControl;
}

Result<std::unique_ptr<Executor>> Executor::create(std::string name, std::size_t capacity) {
  auto state = std::make_shared<State>(std::move(name), capacity);
  std::unique_ptr<Executor> executor(new Executor(state));
  try {
    executor->worker_ = std::thread([state] { worker_loop(state); });
  } catch (const std::system_error&) {
    return fail(kUnavailableCode, kUnavailableMessage);
  }
  return executor;
}

Executor::~Executor() { close(); }

Executor::Push Executor::try_push(Job& job) {
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return Push::kClosed;
  if (state_->queue.size() >= state_->capacity) return Push::kFull;
  state_->queue.push_back(std::move(job));
  state_->ready.notify_one();
  return Push::kAccepted;
}

void Executor::close() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->queue);
  }
  state_->ready.notify_all();
  dropped.clear();
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id()) {
      // Closed from inside one of its own jobs: the worker ends by itself once that job is done.
      worker_.detach();
    } else {
      worker_.join();
    }
  }
}

void Executor::worker_loop(const std::shared_ptr<State>& state) {
  set_current_thread_name(state->name);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(state->mutex);
      state->ready.wait(lock, [&] { return state->closed || !state->queue.empty(); });
      if (state->queue.empty()) return;  // closed
      job = std::move(state->queue.front());
      state->queue.pop_front();
    }
    run(*state, std::move(job));
  }
}

void Executor::run(const State& state, Job job) {
  const auto started = std::chrono::steady_clock::now();
  bool panicked = false;
  try {
    job.execute();
  } catch (...) {
    panicked = true;
    logging::report_panic("command executor " + state.name);
  }
  if (panicked) {
    // Release the lease and the invocation before the refusal goes out.
    job.execute = nullptr;
    job.on_panic();
  }
  if (logging::enabled(logging::LogLevel::Debug, "varnel.ipc.execution")) {
    json::Value fields = json::Value::object();
    fields["lane"] = state.name;
    fields["queueWaitMicros"] = saturating_micros(started - job.queued_at);
    fields["executionMicros"] = saturating_micros(std::chrono::steady_clock::now() - started);
    fields["panicked"] = panicked;
    logging::emit(logging::LogLevel::Debug, "ipc.execution", "native_dispatch_completed",
                  "A native command dispatch worker completed a job.", std::move(fields));
  }
}

Dispatcher::~Dispatcher() { shutdown(); }

Executor* Dispatcher::executor_for(bool control) {
  if (shut_down_.load()) return nullptr;
  Slot& slot = control ? control_ : ordinary_;
  std::call_once(slot.started, [&] {
    auto created = control ? Executor::create(kControlThreadName, kControlCapacity)
                           : Executor::create(kOrdinaryThreadName, kOrdinaryCapacity);
    if (created) slot.executor = std::move(*created);
  });
  return slot.executor.get();
}

void Dispatcher::dispatch(commands::Invocation invocation,
                          std::optional<library_session::Lease> lease) {
  std::shared_ptr<const commands::Router> router = invocation.app->router();
  Executor* executor = executor_for(is_control(*router, invocation.name));
  const commands::Responder refusal = invocation.responder;
  if (executor == nullptr) {
    lease.reset();
    refusal.reject(CommandError(kUnavailableCode, kUnavailableMessage));
    return;
  }

  commands::Responder spare = invocation.responder;
  commands::Responder panic_channel = invocation.responder;
  Job job;
  job.execute = [invocation = std::move(invocation), router = std::move(router),
                 lease = std::move(lease), spare = std::move(spare)]() mutable {
    const bool handled = router->route_command(invocation);
    if (!handled) {
      commands::Invocation dropped = std::move(invocation);
      (void)dropped;
      spare.reject(CommandError(commands::kUnknownCommandCode, commands::kUnknownCommandMessage));
    }
    lease.reset();
  };
  job.on_panic = [panic_channel = std::move(panic_channel)]() mutable {
    panic_channel.reject(CommandError(commands::kPanickedCode, commands::kPanickedMessage));
  };
  job.queued_at = std::chrono::steady_clock::now();

  const Executor::Push pushed = executor->try_push(job);
  if (pushed == Executor::Push::kAccepted) return;
  job = Job{};  // releases the lease and the invocation before the refusal goes out
  if (pushed == Executor::Push::kFull) {
    refusal.reject(CommandError(kQueueFullCode, kQueueFullMessage));
  } else {
    refusal.reject(CommandError(kUnavailableCode, kUnavailableMessage));
  }
}

void Dispatcher::shutdown() {
  shut_down_.store(true);
  for (Slot* slot : {&control_, &ordinary_}) {
    std::call_once(slot->started, [] {});
    if (slot->executor) slot->executor->close();
  }
}

}  // namespace varnel::app::execution
