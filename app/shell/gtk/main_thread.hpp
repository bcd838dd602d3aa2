#pragma once

// The window's thread: GTK and WebKit are used only there. Work from other threads is posted to
// it.

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace varnel::shell::gtk {

// True on the thread that runs the default main context.
bool on_main_thread();

// Runs `work` on the window's thread: at once when called there, otherwise queued in order.
void post_to_main(std::function<void()> work);

// Runs `work` on the window's thread and waits for its result.
template <class Work>
auto call_on_main(Work&& work) -> std::invoke_result_t<Work> {
  using Result = std::invoke_result_t<Work>;
  if (on_main_thread()) return work();
  auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
  auto result = task->get_future();
  post_to_main([task] { (*task)(); });
  return result.get();
}

}  // namespace varnel::shell::gtk
