#pragma once

#include <cassert>
#include <source_location>
#include <type_traits>
#include <utility>
#include <variant>

namespace varnel {

// Marks a value as the error alternative of an Expected.
template <class E>
struct Unexpected {
  E error;
};
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return {std::forward<E>(error)};
}

// An error leaving a function through VARNEL_TRY, with the place it left from. It becomes the
// enclosing function's error: unchanged when that error type can be made from it, otherwise
// through a conversion declared beside the error's own type and found by argument-dependent
// lookup,
//
//   To convert_error(std::type_identity<To>, From&& error, const std::source_location& where);
//
// (the database core declares one from its SQLite error to CommandError). Without either, the
// VARNEL_TRY does not compile: the caller has to say what the failure means.
template <class E>
struct Propagated {
  E error;
  std::source_location where;
};

namespace detail {
template <class U>
inline constexpr bool is_propagated_v = false;
template <class E>
inline constexpr bool is_propagated_v<Propagated<E>> = true;

template <class To, class From>
To adopt_error(From&& error, const std::source_location& where) {
  if constexpr (std::is_constructible_v<To, From&&>) {
    return To(std::forward<From>(error));
  } else {
    return convert_error(std::type_identity<To>{}, std::forward<From>(error), where);
  }
}
}  // namespace detail

// A value or an error. The small subset of C++23 std::expected that this code base uses;
// g++ 12 does not ship <expected> in C++20 mode.
template <class T, class E>
class [[nodiscard]] Expected {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T,
            class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                     !std::is_same_v<std::decay_t<U>, Expected> &&
                                     !detail::is_propagated_v<std::decay_t<U>>>>
  Expected(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Expected(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error.error)) {}
  template <class G>
  Expected(Propagated<G> failure)
      : state_(std::in_place_index<1>, detail::adopt_error<E>(std::move(failure.error), failure.where)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { assert(!has_value()); return std::get<1>(state_); }
  const E& error() const& { assert(!has_value()); return std::get<1>(state_); }
  E&& error() && { assert(!has_value()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// Expected<void, E>: success carries nothing.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Expected() = default;
  template <class G>
  Expected(Unexpected<G> error) : error_(std::move(error.error)), failed_(true) {}
  template <class G>
  Expected(Propagated<G> failure)
      : error_(detail::adopt_error<E>(std::move(failure.error), failure.where)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(has_value()); }

  E& error() & { assert(failed_); return error_; }
  const E& error() const& { assert(failed_); return error_; }
  E&& error() && { assert(failed_); return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

namespace detail {
template <class T, class E>
T take_value(Expected<T, E>&& result) {
  return std::move(result).value();
}
template <class E>
void take_value(Expected<void, E>&&) {}
}  // namespace detail

}  // namespace varnel

// VARNEL_TRY(expression): evaluates an Expected; when it holds an error, returns that error from
// the enclosing function (see Propagated for how it takes the function's error type), otherwise
// yields its value (moved out; nothing for Expected<void, E>). It replaces
//
//   auto row = statement.step();
//   if (!row) return fail(std::move(row).error());
//
// with `auto row = VARNEL_TRY(statement.step());`. A GNU statement expression, which g++ and
// clang support; the enclosing function (or lambda) must declare its Expected return type.
#define VARNEL_TRY(...)                                                                          \
  ({                                                                                             \
    auto&& varnel_try_result_ = (__VA_ARGS__);                                                   \
    if (!varnel_try_result_.has_value()) [[unlikely]] {                                          \
      return ::varnel::Propagated<std::decay_t<decltype(std::move(varnel_try_result_).error())>>{ \
          std::move(varnel_try_result_).error(), std::source_location::current()};              \
    }                                                                                            \
    ::varnel::detail::take_value(std::move(varnel_try_result_));                                 \
  })
