#pragma once

// Unsigned members of question model records. A non-negative integer counts whether the JSON
// value holds it as signed or unsigned: parsed texts give unsigned values, values built in code
// signed ones.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/json.hpp"

namespace varnel::study::cards::questions::detail {

inline std::optional<std::uint64_t> as_unsigned(const json::Value& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

inline bool read_u64(json::ObjectReader& r, std::string_view key, std::uint64_t& out) {
  if (!r.ok()) return false;
  const json::Value* m = r.find(key);
  if (m == nullptr) return r.fail(std::string(key) + " is missing");
  auto value = as_unsigned(*m);
  if (!value) return r.fail(std::string(key) + " is not an unsigned integer");
  out = *value;
  return true;
}

inline bool read_optional_u64(json::ObjectReader& r, std::string_view key, std::optional<std::uint64_t>& out) {
  if (!r.ok()) return false;
  const json::Value* m = r.find(key);
  if (m == nullptr || m->is_null()) {
    out.reset();
    return true;
  }
  auto value = as_unsigned(*m);
  if (!value) return r.fail(std::string(key) + " is not an unsigned integer");
  out = *value;
  return true;
}

inline bool read_u32(json::ObjectReader& r, std::string_view key, std::uint32_t& out) {
  std::uint64_t wide = 0;
  if (!read_u64(r, key, wide)) return false;
  if (wide > std::numeric_limits<std::uint32_t>::max()) return r.fail(std::string(key) + " is out of range");
  out = static_cast<std::uint32_t>(wide);
  return true;
}

}  // namespace varnel::study::cards::questions::detail
