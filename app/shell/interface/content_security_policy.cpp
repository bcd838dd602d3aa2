#include "app/shell/interface/content_security_policy.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <random>

namespace varnel::shell::csp {
namespace {

// Where a source below is a loopback origin, it is the scheme's name under the reserved
// loopback domain: the form in which a custom scheme is served by web engines that cannot
// register one. The Linux web view uses the scheme forms; the policy stays valid everywhere.
constexpr std::string_view kPolicy =
    "default-src 'self'; base-uri 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; "
    "frame-ancestors 'none'; "
    "connect-src 'self' ipc: http://ipc.localhost; "
    "img-src 'self' blob: asset: http://asset.localhost varnel-asset: http://varnel-asset.localhost "
    "https://varnel-asset.localhost data:; "
    "media-src 'self' blob: varnel-asset: http://varnel-asset.localhost https://varnel-asset.localhost; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:";

std::vector<std::string> split_sources(std::string_view text) {
  std::vector<std::string> sources;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) sources.emplace_back(text.substr(start, i - start));
  }
  return sources;
}

std::vector<std::string>& directive(Policy& policy, std::string_view name) {
  for (auto& [key, sources] : policy) {
    if (key == name) return sources;
  }
  policy.emplace_back(std::string(name), std::vector<std::string>{});
  return policy.back().second;
}

void add_unique(std::vector<std::string>& sources, std::string source) {
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(std::move(source));
}

// Replaces every occurrence of the token with a fresh nonce; returns the nonces in order.
std::vector<std::string> fill_placeholders(std::string& page, std::string_view token, const NonceSource& nonces) {
  std::vector<std::string> made;
  std::size_t at = 0;
  while ((at = page.find(token, at)) != std::string::npos) {
    std::string nonce = std::to_string(nonces());
    page.replace(at, token.size(), nonce);
    at += nonce.size();
    made.push_back(std::move(nonce));
  }
  return made;
}

void complete_directive(Policy& policy, std::string_view name, const std::vector<std::string>& nonces,
                        const std::vector<std::string>& hashes) {
  if (nonces.empty() && hashes.empty()) return;
  auto& sources = directive(policy, name);
  add_unique(sources, "'self'");
  for (const auto& nonce : nonces) sources.push_back("'nonce-" + nonce + "'");
  for (const auto& hash : hashes) sources.push_back(hash);
}

}  // namespace

std::string_view configured_policy() { return kPolicy; }

Policy parse(std::string_view text) {
  Policy policy;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    auto tokens = split_sources(text.substr(start, end - start));
    if (!tokens.empty()) {
      std::string name = tokens.front();
      tokens.erase(tokens.begin());
      auto& sources = directive(policy, name);
      sources.insert(sources.end(), tokens.begin(), tokens.end());
    }
    start = end + 1;
  }
  return policy;
}

std::string serialize(const Policy& policy) {
  std::string text;
  for (const auto& [name, sources] : policy) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const auto& source : sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

NonceSource random_nonces() {
  return [] {
    std::uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
      // The system generator stands in when OpenSSL's cannot deliver.
      std::random_device device;
      value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    return value;
  };
}

CompletedPage complete(std::string page, std::span<const interface_files::PolicyHash> hashes,
                       const NonceSource& nonces, std::string_view configured) {
  Policy policy = parse(configured);
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;
  for (const auto& hash : hashes) {
    (hash.kind == interface_files::PolicyHash::Kind::Script ? script_hashes : style_hashes).push_back(hash.source);
  }
  auto script_nonces = fill_placeholders(page, kScriptNoncePlaceholder, nonces);
  auto style_nonces = fill_placeholders(page, kStyleNoncePlaceholder, nonces);
  complete_directive(policy, "script-src", script_nonces, script_hashes);
  complete_directive(policy, "style-src", style_nonces, style_hashes);
  return {std::move(page), serialize(policy)};
}

}  // namespace varnel::shell::csp
