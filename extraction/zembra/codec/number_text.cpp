#include "zembra/codec/number_text.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zembra::codec {
namespace {

template <class Number>
void append_chars(std::string& out, Number value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(error == std::errc());
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out += text;
  if constexpr (std::is_floating_point_v<Number>) {
    // The shortest form of a whole number has neither; add the fraction so it stays a float.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
  }
}

}  // namespace

void append_unsigned(std::string& out, std::uint64_t value) { append_chars(out, value); }
void append_signed(std::string& out, std::int64_t value) { append_chars(out, value); }

void append_double(std::string& out, double value) {
  assert(std::isfinite(value));
  append_chars(out, value);
}

void append_float(std::string& out, float value) {
  assert(std::isfinite(value));
  append_chars(out, value);
}

}  // namespace zembra::codec
