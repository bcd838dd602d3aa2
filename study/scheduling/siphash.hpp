#pragma once

// SipHash-1-3 (one compression round, three finalisation rounds), 64-bit output. Used for the
// deterministic orders of practice (ranking ties, session shuffles); it is not a secret-keyed MAC
// here.

#include <cstdint>
#include <string_view>

namespace varnel::study::scheduling {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view message);

// SipHash-1-3 with both keys zero over the parts, each followed by one 0xFF byte.
template <class... Parts>
std::uint64_t siphash13_terminated(const Parts&... parts);

std::uint64_t siphash13_terminated_parts(std::initializer_list<std::string_view> parts);

template <class... Parts>
std::uint64_t siphash13_terminated(const Parts&... parts) {
  return siphash13_terminated_parts({std::string_view(parts)...});
}

}  // namespace varnel::study::scheduling
