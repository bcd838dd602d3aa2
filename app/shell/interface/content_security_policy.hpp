#pragma once

// The content-security policy of the main window's page, and its completion per response: the
// scripts' hashes are added to script-src and a fresh nonce for every placeholder in the page,
// so that only the program's own scripts and the boot style element apply.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/interface/interface_files.hpp"

namespace varnel::shell::csp {

// The placeholder tokens that the page carries where the shell puts a nonce.
inline constexpr std::string_view kScriptNoncePlaceholder = "__VARNEL_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__VARNEL_STYLE_NONCE__";

// The configured policy: directives joined by "; ", no trailing semicolon.
std::string_view configured_policy();

// Directive name and its sources, in the order of the text.
using Policy = std::vector<std::pair<std::string, std::vector<std::string>>>;
Policy parse(std::string_view text);
std::string serialize(const Policy& policy);

// Draws one nonce: a random 64-bit number.
using NonceSource = std::function<std::uint64_t()>;
NonceSource random_nonces();

struct CompletedPage {
  std::string page;    // the page text with every placeholder replaced by its nonce
  std::string policy;  // the Content-Security-Policy header value
};

CompletedPage complete(std::string page, std::span<const interface_files::PolicyHash> hashes,
                       const NonceSource& nonces, std::string_view configured = configured_policy());

}  // namespace varnel::shell::csp
