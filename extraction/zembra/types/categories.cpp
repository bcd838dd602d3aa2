#include "zembra/types/categories.hpp"

namespace zembra::types {

std::string_view PiiCategory::name() const {
  const auto index = static_cast<std::size_t>(kind);
  return kind == Kind::Custom ? std::string_view() : kNames[index];
}

std::string_view EntityCategory::name() const {
  const auto index = static_cast<std::size_t>(kind);
  return kind == Kind::Custom ? std::string_view() : kNames[index];
}

}  // namespace zembra::types
