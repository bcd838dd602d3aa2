#pragma once

// Overloaded{lambdas...}: one visitor out of several lambdas, for std::visit.

namespace zembra::utils {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace zembra::utils
