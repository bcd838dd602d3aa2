#pragma once

// A mutex that refuses work after a holder failed. When an exception unwinds through the scope
// of a guard, the state the mutex protects may be half-changed: the guard marks the mutex
// poisoned as it releases it, and every later lock() reports the poisoning instead of handing
// out the broken state. Poisoning is permanent for the life of the mutex.
//
//   auto guard = registry_mutex.lock();
//   if (!guard) return fail("document_task_registry_unavailable", "...");
//   ... use the protected state ...

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace varnel {

class PoisonableMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : mutex_(other.mutex_), lock_(std::move(other.lock_)), uncaught_at_lock_(other.uncaught_at_lock_) {
      other.mutex_ = nullptr;
    }
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Releases the mutex, poisoning it first when an exception is unwinding out of the scope
    // that took the guard (an exception caught inside that scope does not count).
    ~Guard() {
      if (mutex_ != nullptr && std::uncaught_exceptions() > uncaught_at_lock_) mutex_->poison();
    }

    // The held lock, for waiting on a std::condition_variable. After a wait, check
    // PoisonableMutex::poisoned() again: another holder may have failed meanwhile.
    std::unique_lock<std::mutex>& native() { return lock_; }

    // Marks the mutex poisoned: the holder found the protected state broken.
    void poison() { mutex_->poison(); }

   private:
    friend class PoisonableMutex;
    Guard(PoisonableMutex& mutex, std::unique_lock<std::mutex> lock)
        : mutex_(&mutex), lock_(std::move(lock)), uncaught_at_lock_(std::uncaught_exceptions()) {}

    PoisonableMutex* mutex_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_at_lock_;  // exceptions already in flight when the guard was taken
  };

  PoisonableMutex() = default;
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  // Waits for the mutex. Empty when the mutex is poisoned; the mutex is then not held.
  std::optional<Guard> lock() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (poisoned()) return std::nullopt;
    return Guard(*this, std::move(lock));
  }

  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

  // Marks the mutex poisoned without holding it.
  void poison() { poisoned_.store(true, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

}  // namespace varnel
