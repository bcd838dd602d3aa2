// The round trip of one trivial command through the whole command path (session gate, executor
// queue, worker, router, adapter, answer), alone and while a slow command is running.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "app/commands/adapter.hpp"
#include "app/startup/application.hpp"

namespace {

using varnel::Result;
using varnel::app::Application;
using varnel::app::ApplicationOptions;
using varnel::app::commands::CallOutcome;
using varnel::app::commands::Router;
namespace json = varnel::json;
namespace commands = varnel::app::commands;

inline constexpr auto kBenchCommands = commands::declare(
    commands::Owner::kNone, commands::command("bench_trivial_command").takes(),
    commands::command("bench_slow_ordinary").takes(),
    commands::command("bench_slow_async").asynchronous().takes());

// A latch the slow commands wait on.
class Latch {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// One answer to wait for, as the window's bridge waits for a call to resolve.
class Answer {
 public:
  void set(CallOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    done_ = true;
    changed_.notify_one();
  }
  CallOutcome get() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    return std::move(outcome_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  CallOutcome outcome_;
};

struct Fixture {
  Fixture() {
    ApplicationOptions options;
    options.extra_commands = commands::specs_of(kBenchCommands);
    options.register_extra = [this](Router& router) {
      commands::add<kBenchCommands, "bench_trivial_command">(
          router, []() -> Result<json::Value> { return json::Value(1); });
      commands::add<kBenchCommands, "bench_slow_ordinary">(router, [this]() -> Result<json::Value> {
        slow_started.open();
        release.wait();
        return json::Value(nullptr);
      });
      commands::add<kBenchCommands, "bench_slow_async">(router, [this]() -> Result<json::Value> {
        slow_started.open();
        release.wait();
        return json::Value(nullptr);
      });
    };
    app = std::make_unique<Application>(std::move(options));
  }

  // Sends a call and waits for its answer.
  CallOutcome round_trip(const char* name) {
    auto answer = std::make_shared<Answer>();
    app->invoke(name, json::Value{{"libraryGeneration", 0}},
                [answer](CallOutcome outcome) { answer->set(std::move(outcome)); });
    return answer->get();
  }

  // Starts a slow command and waits until it runs; returns the call of its answer.
  std::shared_ptr<Answer> start_slow(const char* name) {
    release.close();
    auto answer = std::make_shared<Answer>();
    app->invoke(name, json::Value{{"libraryGeneration", 0}},
                [answer](CallOutcome outcome) { answer->set(std::move(outcome)); });
    slow_started.wait();
    return answer;
  }

  Latch slow_started;
  Latch release;
  std::unique_ptr<Application> app;
};

void check(benchmark::State& state, const CallOutcome& outcome) {
  if (!outcome.resolved) state.SkipWithError("the command was refused");
}

void BM_TrivialCommandRoundTrip(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) check(state, fixture.round_trip("bench_trivial_command"));
}
BENCHMARK(BM_TrivialCommandRoundTrip)->UseRealTime();

// An asynchronous command holds a lease and a runtime worker; the ordinary executor is free.
void BM_TrivialCommandWhileAsyncCommandRuns(benchmark::State& state) {
  Fixture fixture;
  auto slow = fixture.start_slow("bench_slow_async");
  for (auto _ : state) check(state, fixture.round_trip("bench_trivial_command"));
  fixture.release.open();
  slow->get();
}
BENCHMARK(BM_TrivialCommandWhileAsyncCommandRuns)->UseRealTime();

// A slow synchronous command occupies the ordinary worker; a control command still answers.
void BM_ControlCommandWhileOrdinaryWorkerIsBusy(benchmark::State& state) {
  Fixture fixture;
  auto slow = fixture.start_slow("bench_slow_ordinary");
  for (auto _ : state) check(state, fixture.round_trip("get_library_session"));
  fixture.release.open();
  slow->get();
}
BENCHMARK(BM_ControlCommandWhileOrdinaryWorkerIsBusy)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
