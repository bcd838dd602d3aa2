#pragma once

// Result<T>: a value or the library's one error type. Every fallible operation of the library
// returns one; no exception crosses the public interface.
//
//   Result<Archive> open(...);
//   auto archive = ZEMBRA_TRY(open(bytes));   // returns the error from the enclosing function
//   ZEMBRA_TRY_VOID(validate(archive));

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "zembra/error.hpp"

namespace zembra {

template <class T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cvref_t<T>, ZembraError>, "a result holds a value or an error");

 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, ZembraError> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(ZembraError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const ZembraError& error() const& { assert(!ok()); return std::get<1>(state_); }
  ZembraError&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, ZembraError> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // User-provided on purpose: with a defaulted constructor `return {};` zeroes the whole object,
  // error storage included, on every call, and hot loops return one per iteration
  // (IterationBudget::charge).
  Result() noexcept {}
  Result(ZembraError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const ZembraError& error() const& { assert(error_); return *error_; }
  ZembraError&& error() && { assert(error_); return std::move(*error_); }

 private:
  // Empty on success: a success costs no error value.
  std::optional<ZembraError> error_;
};

using Status = Result<void>;

}  // namespace zembra

// Evaluates a Result; on failure returns its error from the enclosing function, otherwise the
// expression yields the value.
#define ZEMBRA_TRY(expr)                                   \
  ({                                                       \
    auto zembra_try_result_ = (expr);                      \
    if (!zembra_try_result_.ok())                          \
      return std::move(zembra_try_result_).error();        \
    std::move(zembra_try_result_).value();                 \
  })

// The same for a Result<void>.
#define ZEMBRA_TRY_VOID(expr)                              \
  do {                                                     \
    auto zembra_try_status_ = (expr);                      \
    if (!zembra_try_status_.ok())                          \
      return std::move(zembra_try_status_).error();        \
  } while (false)
