#include "app/foundation/redaction.hpp"

#include "app/foundation/utf8.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::logging {
namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

constexpr std::array<std::string_view, 13> kSensitiveFragments = {
    "authorization", "apikey", "credential",   "password",   "prompt",     "completion", "requestbody",
    "responsebody",  "secret", "token",        "qrcontents", "documenttext", "cardcontent"};

constexpr std::array<std::string_view, 10> kTokenCountKeys = {
    "totaltokens",      "prompttokens",     "sourcetokens",       "tokenestimate",      "reasoningtokens",
    "completiontokens", "cachewritetokens", "cachedprompttokens", "estimatedjobtokens", "contextwindowtokens"};

constexpr std::array<std::string_view, 8> kCredentialKeywords = {
    "apikey", "secret", "password", "credential", "accesstoken", "bearertoken", "refreshtoken", "authorization"};

// Key prefixes of OpenAI-style secret keys (OpenAI, OpenRouter and compatible servers) and of
// Google API keys; case-sensitive.
constexpr std::array<std::string_view, 2> kSecretKeyPrefixes = {"sk-", "AIza"};

bool is_word_punctuation(char c) {
  switch (c) {
    case '"': case '\'': case '(': case ')': case ',': case ';': case '[': case ']':
      return true;
    default:
      return false;
  }
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_authorization_scheme(std::string_view word) {
  return equals_ignore_ascii_case(word, "basic") || equals_ignore_ascii_case(word, "bearer");
}

bool contains_sensitive_fragment(std::string_view normalized) {
  for (std::string_view fragment : kSensitiveFragments) {
    if (normalized.find(fragment) != std::string_view::npos) return true;
  }
  return false;
}

template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& words) {
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

bool starts_with_secret_key_prefix(std::string_view core) {
  for (std::string_view prefix : kSecretKeyPrefixes) {
    if (core.starts_with(prefix)) return true;
  }
  return false;
}

// Three dot-separated parts of at least 8 URL-safe base64 characters: a JSON Web Token.
bool looks_like_web_token(std::string_view core) {
  std::size_t parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = core.find('.', start);
    const std::string_view part = core.substr(start, dot == std::string_view::npos ? dot : dot - start);
    ++parts;
    if (parts > 3 || part.size() < 8) return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 3;
}

// The word with the first occurrence of core replaced, so that punctuation around it stays.
std::string replace_core(std::string_view word, std::string_view core, std::string_view replacement) {
  std::string out(word);
  if (core.empty()) return std::string(replacement);
  const std::size_t at = out.find(core);
  out.replace(at, core.size(), replacement);
  return out;
}

std::string labelled_marker(std::string_view label) {
  std::string out(label);
  out += '=';
  out += kRedactedMarker;
  return out;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) {
      out += kReplacementChar;
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string bounded_text(std::string_view text, std::size_t max_chars) {
  std::string valid;
  if (!is_valid_utf8(text)) {
    valid = valid_utf8(text);
    text = valid;
  }
  std::size_t chars = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size();) {
    if (chars == max_chars) cut = i;
    i += utf8_sequence_length(text, i);
    ++chars;
  }
  if (chars <= max_chars) return std::string(text);
  std::string out(text.substr(0, cut));
  out += "\xE2\x80\xA6 [truncated ";
  out += std::to_string(chars - max_chars);
  out += " characters]";
  return out;
}

std::string first_characters(std::string_view text, std::size_t max_chars) {
  std::string valid;
  if (!is_valid_utf8(text)) {
    valid = valid_utf8(text);
    text = valid;
  }
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < text.size() && chars < max_chars) {
    i += utf8_sequence_length(text, i);
    ++chars;
  }
  return std::string(text.substr(0, i));
}

std::string normalized_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '-' || c == '_') continue;
    out += ascii_lower(c);
  }
  return out;
}

bool sensitive_key(std::string_view key) { return contains_sensitive_fragment(normalized_key(key)); }

bool sensitive_field(std::string_view key, const json::Value& value) {
  const std::string normalized = normalized_key(key);
  if (!contains_sensitive_fragment(normalized)) return false;
  if (is_one_of(normalized, kTokenCountKeys) && (value.is_number() || value.is_null())) return false;
  return true;
}

json::Value sanitize_value(json::Value value, int depth) {
  if (depth >= kMaxFieldDepth) return json::Value(std::string(kDepthMarker));
  if (value.is_string()) {
    return json::Value(redact_text(bounded_text(value.get_ref<const std::string&>(), kMaxFieldStringChars)));
  }
  if (value.is_array()) {
    json::Value out = json::Value::array();
    std::size_t kept = 0;
    for (auto& element : value) {
      if (kept++ == kMaxArrayElements) break;
      out.push_back(sanitize_value(std::move(element), depth + 1));
    }
    return out;
  }
  if (value.is_object()) {
    json::Value out = json::Value::object();
    std::size_t kept = 0;
    for (auto& [key, member] : value.items()) {
      if (kept++ == kMaxObjectEntries) break;
      json::Value clean = sensitive_field(key, member) ? json::Value(std::string(kRedactedMarker))
                                                       : sanitize_value(std::move(member), depth + 1);
      // Two keys that are equal once cut share the first one's place; the later value wins.
      out[bounded_text(key, kMaxFieldKeyChars)] = std::move(clean);
    }
    return out;
  }
  return value;
}

std::string redact_text(std::string_view input) {
  std::string valid;
  if (!is_valid_utf8(input)) {
    valid = valid_utf8(input);
    input = valid;
  }

  std::vector<std::string_view> words;
  {
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < input.size();) {
      char32_t cp = 0;
      const std::size_t n = utf8_sequence_length(input, i, &cp);
      if (is_unicode_white_space(cp)) {
        if (start != std::string_view::npos) words.push_back(input.substr(start, i - start));
        start = std::string_view::npos;
      } else if (start == std::string_view::npos) {
        start = i;
      }
      i += n;
    }
    if (start != std::string_view::npos) words.push_back(input.substr(start));
  }

  std::string out;
  out.reserve(input.size());
  int pending = 0;
  for (std::string_view word : words) {
    std::string_view core = word;
    while (!core.empty() && is_word_punctuation(core.front())) core.remove_prefix(1);
    while (!core.empty() && is_word_punctuation(core.back())) core.remove_suffix(1);

    std::string rewritten;
    if (pending > 0) {
      rewritten = replace_core(word, core, kRedactedMarker);
      --pending;
    } else if (starts_with_secret_key_prefix(core) || looks_like_web_token(core)) {
      rewritten = replace_core(word, core, kRedactedMarker);
      pending = 0;
    } else {
      const std::size_t equals = core.find('=');
      const std::string_view key = equals == std::string_view::npos ? std::string_view() : core.substr(0, equals);
      if (equals != std::string_view::npos && sensitive_key(key)) {
        rewritten = replace_core(word, core, labelled_marker(key));
        pending = equals_ignore_ascii_case(key, "authorization") &&
                          is_authorization_scheme(core.substr(equals + 1))
                      ? 1
                      : 0;
      } else {
        std::string_view label = core;
        while (!label.empty() && label.back() == ':') label.remove_suffix(1);
        const bool labelled = !core.empty() && core.back() == ':' && sensitive_key(label);
        if (labelled || is_one_of(normalized_key(label), kCredentialKeywords)) {
          rewritten = replace_core(word, core, labelled_marker(label));
          pending = equals_ignore_ascii_case(label, "authorization") ? 2 : 1;
        } else {
          rewritten = std::string(word);
          pending = is_authorization_scheme(core) ? 1 : 0;
        }
      }
    }
    if (!out.empty()) out += ' ';
    out += rewritten;
  }
  return out;
}

}  // namespace varnel::logging
