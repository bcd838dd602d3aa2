#pragma once

// Decimal text of numbers as the JSON writer puts them: integers as plain digits, floats in the
// shortest text that reads back to the same value and always with a fraction or an exponent
// ("1.0", "0.1", "1e+20"), so a float never reads back as an integer.

#include <cstdint>
#include <string>

namespace zembra::codec {

void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);
// `value` must be finite.
void append_double(std::string& out, double value);
void append_float(std::string& out, float value);

}  // namespace zembra::codec
