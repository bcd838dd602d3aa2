#pragma once

// The magic-number content sniffer: names a format from the first bytes of its content, by
// fixed signatures, with the standard MIME type names. Compound files (Word, Excel, PowerPoint
// 97-2003, Outlook messages, Hangul documents, encrypted Office packages) share one signature and
// are told apart by the names of their streams. It answers nothing for content it does not
// recognise; text formats other than XML are left to the caller's text checks.

#include <optional>
#include <span>
#include <string_view>

namespace zembra::core::mime {

std::optional<std::string_view> sniff_signature(std::span<const unsigned char> bytes);

}  // namespace zembra::core::mime
