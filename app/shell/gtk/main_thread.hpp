#pragma once

// The window's thread: GTK and WebKit are used only there. Work from other threads is posted to
// it and runs while its event loop runs; once the loop has ended, posted work no longer runs and
// callers that wait for a result get their fallback instead of waiting for ever.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace varnel::shell::gtk {

// True on the thread that runs the default main context.
bool on_main_thread();

// Runs `work` on the window's thread: at once when called there, otherwise queued in order.
void post_to_main(std::function<void()> work);

// Whether the window's event loop still takes work (false after it has ended).
bool main_loop_accepting();
// Marks the end of the window's event loop.
void end_main_loop();

// Runs `work` on the window's thread and waits for its result; `fallback` when the event loop
// has ended before the work ran.
template <class Work, class Result = std::invoke_result_t<Work>>
Result call_on_main(Work&& work, Result fallback) {
  if (on_main_thread()) return work();
  auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
  auto result = task->get_future();
  post_to_main([task] { (*task)(); });
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (!main_loop_accepting()) return fallback;
  }
  return result.get();
}

}  // namespace varnel::shell::gtk
