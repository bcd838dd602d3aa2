#pragma once

// Regular expressions of the library: RE2 (linear time on any input), each pattern compiled once
// per process and shared. Patterns use RE2 syntax with leftmost-first matching.
//
// The library's patterns mean Unicode by \d, \w and \s; RE2 reads those as ASCII classes, so
// `compile_unicode_regex` rewrites them first:
//   \d -> \p{Nd}      \w -> [\p{L}\p{M}\p{Nd}\p{Pc}]      \s -> the Unicode White_Space set
// (and \D, \W, \S as their complements). Inside a bracket class \d, \w and \s are rewritten too;
// \W and \S there have no such form and are refused.

#include <memory>
#include <string>
#include <string_view>

#include "zembra/result.hpp"

namespace re2 {
class RE2;
}

namespace zembra::utils {

struct RegexOptions {
  bool case_sensitive = true;
  bool dot_matches_newline = false;

  bool operator==(const RegexOptions&) const = default;
};

// A compiled expression; copies share it.
class Regex {
 public:
  explicit Regex(std::shared_ptr<const re2::RE2> compiled) : compiled_(std::move(compiled)) {}

  const re2::RE2& re2() const { return *compiled_; }
  // The whole text matches.
  bool full_match(std::string_view text) const;
  // Some part of the text matches.
  bool search(std::string_view text) const;
  const std::string& pattern() const;

 private:
  std::shared_ptr<const re2::RE2> compiled_;
};

// Compiles `pattern` as written, or returns the expression compiled earlier for the same pattern
// and options. An invalid pattern is a Validation error naming RE2's reason.
Result<Regex> compile_regex(std::string_view pattern, RegexOptions options = {});

// The same after the Unicode rewriting above.
Result<Regex> compile_unicode_regex(std::string_view pattern, RegexOptions options = {});

// The Unicode rewriting alone.
Result<std::string> with_unicode_classes(std::string_view pattern);

// `text` escaped so that it matches itself: every ASCII punctuation character that has a meaning
// in a pattern is preceded by a backslash.
std::string escape_regex(std::string_view text);

}  // namespace zembra::utils
