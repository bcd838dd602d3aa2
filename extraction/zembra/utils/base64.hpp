#pragma once

// Standard Base64 (RFC 4648 alphabet, "=" padding).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zembra::utils {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Strict: padding required and correct, unused bits of the last character zero, no other bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace zembra::utils
