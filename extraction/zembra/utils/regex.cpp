#include "zembra/utils/regex.hpp"

#include <re2/re2.h>

#include <map>
#include <mutex>
#include <utility>

namespace zembra::utils {
namespace {

constexpr std::string_view kDigit = "\\p{Nd}";
constexpr std::string_view kNotDigit = "\\P{Nd}";
constexpr std::string_view kWordMembers = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";
// The White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
constexpr std::string_view kSpaceMembers =
    "\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}";

// Compiled expressions by pattern and options. A process sees few distinct patterns (fixed ones
// and those of its configurations); the bound only keeps a stream of distinct configurations from
// growing it without end.
constexpr std::size_t kCacheLimit = 256;

struct Cache {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, std::shared_ptr<const re2::RE2>> compiled;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

int options_key(RegexOptions options) {
  return (options.case_sensitive ? 1 : 0) | (options.dot_matches_newline ? 2 : 0);
}

}  // namespace

bool Regex::full_match(std::string_view text) const { return re2::RE2::FullMatch(text, *compiled_); }

bool Regex::search(std::string_view text) const { return re2::RE2::PartialMatch(text, *compiled_); }

const std::string& Regex::pattern() const { return compiled_->pattern(); }

Result<Regex> compile_regex(std::string_view pattern, RegexOptions options) {
  auto key = std::make_pair(std::string(pattern), options_key(options));
  Cache& shared = cache();
  {
    std::lock_guard lock(shared.mutex);
    if (auto found = shared.compiled.find(key); found != shared.compiled.end()) return Regex(found->second);
  }
  re2::RE2::Options re2_options;
  re2_options.set_encoding(re2::RE2::Options::EncodingUTF8);
  re2_options.set_log_errors(false);
  re2_options.set_case_sensitive(options.case_sensitive);
  re2_options.set_dot_nl(options.dot_matches_newline);
  auto compiled = std::make_shared<const re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), re2_options);
  if (!compiled->ok())
    return ZembraError::validation("invalid regular expression: " + compiled->error());
  std::lock_guard lock(shared.mutex);
  if (shared.compiled.size() >= kCacheLimit) shared.compiled.clear();
  // Another thread may have compiled the same pattern meanwhile; either copy serves.
  auto [entry, inserted] = shared.compiled.emplace(std::move(key), std::move(compiled));
  return Regex(entry->second);
}

Result<std::string> with_unicode_classes(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 16);
  bool in_class = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char d = pattern[i + 1];
      if (d == 'Q') {
        // \Q...\E is literal text: copied untouched.
        const std::size_t end = pattern.find("\\E", i + 2);
        const std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
        out.append(pattern.substr(i, stop - i));
        i = stop;
        continue;
      }
      if (d == 'p' || d == 'P') {
        // \pL or \p{Name}: copied whole so the name is not taken for an escape.
        std::size_t stop = i + 3;
        if (i + 2 < pattern.size() && pattern[i + 2] == '{') {
          const std::size_t close = pattern.find('}', i + 2);
          stop = close == std::string_view::npos ? pattern.size() : close + 1;
        }
        stop = std::min(stop, pattern.size());
        out.append(pattern.substr(i, stop - i));
        i = stop;
        continue;
      }
      std::string_view replacement;
      std::string bracketed;
      switch (d) {
        case 'd': replacement = kDigit; break;
        case 'D': replacement = kNotDigit; break;
        case 'w':
        case 'W':
        case 's':
        case 'S': {
          const bool negated = d == 'W' || d == 'S';
          const std::string_view members = (d == 'w' || d == 'W') ? kWordMembers : kSpaceMembers;
          if (in_class) {
            if (negated)
              return ZembraError::validation(std::string("\\") + d +
                                             " inside a character class has no Unicode form");
            replacement = members;
          } else {
            bracketed = std::string(negated ? "[^" : "[") + std::string(members) + "]";
            replacement = bracketed;
          }
          break;
        }
        default:
          out.append(pattern.substr(i, 2));
          i += 2;
          continue;
      }
      out.append(replacement);
      i += 2;
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out.push_back(c);
      ++i;
      if (i < pattern.size() && pattern[i] == '^') out.push_back(pattern[i++]);
      // A ']' right after the opening bracket is a member, not the end.
      if (i < pattern.size() && pattern[i] == ']') out.push_back(pattern[i++]);
      continue;
    }
    if (in_class && c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      // A POSIX class such as [:alpha:].
      const std::size_t close = pattern.find(":]", i + 2);
      const std::size_t stop = close == std::string_view::npos ? pattern.size() : close + 2;
      out.append(pattern.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (in_class && c == ']') in_class = false;
    out.push_back(c);
    ++i;
  }
  return out;
}

Result<Regex> compile_unicode_regex(std::string_view pattern, RegexOptions options) {
  const std::string rewritten = ZEMBRA_TRY(with_unicode_classes(pattern));
  return compile_regex(rewritten, options);
}

std::string escape_regex(std::string_view text) {
  static constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$#&-~";
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace zembra::utils
