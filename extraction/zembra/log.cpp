#include "zembra/log.hpp"

#include <atomic>
#include <memory>
#include <mutex>

namespace zembra::log {
namespace {

std::mutex receiver_mutex;
std::shared_ptr<const Receiver> current_receiver;
std::atomic<bool> receiver_installed{false};

}  // namespace

void set_receiver(Receiver receiver) {
  std::lock_guard lock(receiver_mutex);
  if (receiver) {
    current_receiver = std::make_shared<const Receiver>(std::move(receiver));
    receiver_installed = true;
  } else {
    current_receiver.reset();
    receiver_installed = false;
  }
}

bool enabled() { return receiver_installed.load(std::memory_order_relaxed); }

void emit(Level level, std::string_view message, const std::vector<Field>& fields) {
  if (!enabled()) return;
  std::shared_ptr<const Receiver> receiver;
  {
    std::lock_guard lock(receiver_mutex);
    receiver = current_receiver;
  }
  if (receiver) (*receiver)(level, message, fields);
}

}  // namespace zembra::log
