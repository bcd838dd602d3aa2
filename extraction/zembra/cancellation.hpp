#pragma once

// Cooperative cancellation. A token is a shared handle to one flag and an optional deadline:
// copies share both, and once set the flag never goes back. The time limit of an extraction is
// the same token with a deadline, so work polls one thing for both.
//
// C++ code cannot be interrupted, so long loops poll the token. They do it through
// IterationBudget, which also enforces the iteration limit and checks the token once every
// kPollInterval iterations, and between calls into third-party code.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "zembra/result.hpp"

namespace zembra {

class CancellationToken {
 public:
  using Clock = std::chrono::steady_clock;

  CancellationToken();

  void cancel() const;
  // True once cancelled, or once the deadline has passed (which also sets the flag).
  bool is_cancelled() const;

  // Sets the deadline; an earlier deadline already set is kept.
  void set_deadline(Clock::time_point deadline) const;
  std::optional<Clock::time_point> deadline() const;
  // True when the flag was set because the deadline passed.
  bool deadline_passed() const;

  bool same_as(const CancellationToken& other) const { return state_ == other.state_; }

 private:
  struct State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> expired{false};
    std::atomic<std::int64_t> deadline_ns{INT64_MAX};
  };
  std::shared_ptr<State> state_;
};

// Counts the iterations of one parsing loop (or one whole extraction) against max_iterations
// and polls the token, amortised to one check every kPollInterval iterations.
class IterationBudget {
 public:
  static constexpr std::uint64_t kPollInterval = 4096;

  explicit IterationBudget(std::uint64_t max_iterations, std::optional<CancellationToken> token = std::nullopt)
      : max_(max_iterations), token_(std::move(token)) {}

  // Charges n iterations. Fails with the TooManyIterations security error once the count passes
  // the limit, or with Cancelled when the token is set.
  Status charge(std::uint64_t n = 1) {
    used_ += n;
    if (used_ > max_) return iterations_exceeded();
    since_poll_ += n;
    if (since_poll_ >= kPollInterval) {
      since_poll_ = 0;
      return poll();
    }
    return {};
  }

  // Checks the token now (before and after third-party calls).
  Status poll() const;

  std::uint64_t used() const { return used_; }
  std::uint64_t max() const { return max_; }
  const std::optional<CancellationToken>& token() const { return token_; }

 private:
  ZembraError iterations_exceeded() const;

  std::uint64_t max_;
  std::uint64_t used_ = 0;
  std::uint64_t since_poll_ = 0;
  std::optional<CancellationToken> token_;
};

}  // namespace zembra
