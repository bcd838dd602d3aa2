#include <string>

#include <gtest/gtest.h>

#include "zembra/core/config/page.hpp"

namespace zembra::core::config {
namespace {

TEST(PageMarker, ReplacesEveryPlaceholder) {
  EXPECT_EQ(page_marker(kDefaultMarkerFormat, 12), "\n\n<!-- PAGE 12 -->\n\n");
  EXPECT_EQ(page_marker("{page_num}/{page_num}", 3), "3/3");
  EXPECT_EQ(page_marker("no number", 3), "no number");
}

TEST(MarkerLineRegex, MatchesExactlyATrimmedMarkerLine) {
  struct Row {
    std::string format;
    std::string line;
    bool matches;
  };
  const Row rows[] = {
      {std::string(kDefaultMarkerFormat), "<!-- PAGE 12 -->", true},
      {std::string(kDefaultMarkerFormat), "<!-- PAGE 0 -->", true},
      {std::string(kDefaultMarkerFormat), "<!-- PAGE  -->", false},
      {std::string(kDefaultMarkerFormat), "<!-- PAGE 1a -->", false},
      {std::string(kDefaultMarkerFormat), "<!-- PAGE x -->", false},
      {std::string(kDefaultMarkerFormat), " <!-- PAGE 12 -->", false},
      {std::string(kDefaultMarkerFormat), "<!-- PAGE 12 --> and more", false},
      {std::string(kDefaultMarkerFormat), "\n\n<!-- PAGE 12 -->\n\n", false},
      // Digits are Unicode decimal digits.
      {std::string(kDefaultMarkerFormat), "<!-- PAGE \xD9\xA1\xD9\xA2 -->", true},
      // A format without the placeholder matches itself only.
      {"--- page break ---", "--- page break ---", true},
      {"--- page break ---", "--- page break ---x", false},
      // Only the placeholder, white space around it (a no-break space among it).
      {" \xC2\xA0{page_num}\n", "42", true},
      {" \xC2\xA0{page_num}\n", "", false},
      // Two placeholders need not hold the same number.
      {"[{page_num} of {page_num}]", "[3 of 10]", true},
      {"[{page_num} of {page_num}]", "[3 of ]", false},
      // Inner white space counts character for character.
      {"Page  {page_num}", "Page  7", true},
      {"Page  {page_num}", "Page 7", false},
      // Pattern characters match only themselves.
      {"(p.{page_num}) [a-z]+ $^|*?\\#&~", "(p.5) [a-z]+ $^|*?\\#&~", true},
      {"(p.{page_num}) [a-z]+", "(px5) [a-z]+", false},
      {"(p.{page_num}) [a-z]+", "(p.5) abc", false},
      {"{a}{page_num}{b}", "{a}9{b}", true},
  };
  for (const Row& row : rows) {
    const auto regex = marker_line_regex(row.format);
    ASSERT_TRUE(regex.ok()) << row.format;
    EXPECT_EQ(regex->full_match(row.line), row.matches) << "format [" << row.format << "] line [" << row.line << "]";
    EXPECT_EQ(regex->search(row.line), row.matches) << "anchored: " << row.line;
  }
  EXPECT_EQ(marker_line_regex(" {page_num} ")->pattern(), "^\\p{Nd}+$");
  // A format that is not UTF-8 has no expression.
  const auto not_utf8 = marker_line_regex("\xFF{page_num}");
  ASSERT_FALSE(not_utf8.ok());
  EXPECT_EQ(not_utf8.error().kind(), ErrorKind::Validation);
  EXPECT_EQ(marker_line_regex(kDefaultMarkerFormat)->pattern(), "^<!\\-\\- PAGE \\p{Nd}+ \\-\\->$");
}

}  // namespace
}  // namespace zembra::core::config
