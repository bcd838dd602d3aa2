#pragma once

// The magic-number content sniffer: names a format from the first bytes of its content, by
// fixed signatures only, with the standard MIME type names. It answers nothing for content it
// does not recognise; text formats other than XML are left to the caller's text checks.

#include <optional>
#include <span>
#include <string_view>

namespace zembra::core::mime {

std::optional<std::string_view> sniff_signature(std::span<const unsigned char> bytes);

}  // namespace zembra::core::mime
