#include <string>

#include <gtest/gtest.h>

#include <re2/re2.h>

#include "zembra/utils/regex.hpp"

namespace zembra::utils {
namespace {

TEST(UnicodeRegex, PerlClassesMeanTheirUnicodeSets) {
  struct Row {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Row rows[] = {
      {"\\d+", "123", true},
      {"\\d+", "\xD9\xA3\xD9\xA4", true},         // Arabic-Indic digits
      {"\\d", "\xC2\xB2", false},                  // superscript two is not a decimal digit
      {"\\D", "a", true},
      {"\\D", "\xD9\xA3", false},
      {"\\w+", "caf\xC3\xA9_x1", true},
      {"\\w+", "e\xCC\x81", true},                 // e and a combining acute accent
      {"\\w", "-", false},
      {"\\W", "\xC3\xA9", false},
      {"\\W", " ", true},
      {"\\s", "\xC2\xA0", true},                   // no-break space
      {"\\s", "\xE3\x80\x80", true},               // ideographic space
      {"\\s", "\xE2\x80\x8B", false},              // zero width space is not white space
      {"\\S+", "a\xC2\xA0", false},
      {"[\\d.]+", "\xD9\xA1.5", true},
      {"[^\\s]+", "ab", true},
      {"[^\\s]+", "a b", false},
      {"\\\\d", "\\d", true},                      // an escaped backslash before d stays literal
      {"\\Q\\d\\E", "\\d", true},                  // quoted text is not rewritten
      {"\\p{Lu}\\d", "A1", true},
      {"[[:alpha:]]\\d", "a1", true},
      {"[]\\d]+", "]1", true},
  };
  for (const Row& row : rows) {
    const auto regex = compile_unicode_regex(row.pattern);
    ASSERT_TRUE(regex.ok()) << row.pattern << ": " << regex.error().to_string();
    EXPECT_EQ(regex->full_match(row.text), row.matches) << row.pattern << " on " << row.text;
  }
}

TEST(UnicodeRegex, RefusesWhatHasNoUnicodeFormAndInvalidPatterns) {
  const auto negated_in_class = compile_unicode_regex("[\\Wx]");
  ASSERT_FALSE(negated_in_class.ok());
  EXPECT_EQ(negated_in_class.error().kind(), ErrorKind::Validation);
  EXPECT_EQ(negated_in_class.error().message(), "\\W inside a character class has no Unicode form");

  const auto invalid = compile_regex("a(b");
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().message(), "invalid regular expression: missing ): a(b");
  // No backreferences: RE2 stays linear.
  EXPECT_FALSE(compile_regex("(a)\\1").ok());
}

TEST(UnicodeRegex, CompilesEachPatternOnce) {
  const auto first = compile_unicode_regex("x\\d+y");
  const auto second = compile_unicode_regex("x\\d+y");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(&first->re2(), &second->re2());
  const auto insensitive = compile_unicode_regex("x\\d+y", RegexOptions{.case_sensitive = false});
  EXPECT_NE(&first->re2(), &insensitive->re2());
  EXPECT_TRUE(insensitive->full_match("X1Y"));
  EXPECT_FALSE(first->full_match("X1Y"));
}

}  // namespace
}  // namespace zembra::utils
