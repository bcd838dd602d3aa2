#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/nested_document.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/xml/pull_reader.hpp"

namespace zembra::xml {
namespace {

using extractors::security::SecurityError;
using extractors::security::SecurityErrorKind;

struct Expected {
  EventKind kind;
  std::string_view name;
  std::string_view text;
  std::string_view source;  // the event's bytes in the input
};

TEST(PullReader, ReportsEveryEventWithItsRawBytes) {
  const std::string input =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE w:r [<!ENTITY e \"x>]\"><!-- ] > --><?p ]>?>]>\n"
      "<w:r a=\"1 &amp; 2\" w:b='q\"\t'>t&lt;x&#65;<![CDATA[c<d]]><!--k--><?p  d ?><e/></w:r >\n";
  const std::vector<Expected> expected = {
      {EventKind::Decl, "xml", " version=\"1.0\"", "<?xml version=\"1.0\"?>"},
      {EventKind::Text, "", "\n", "\n"},
      {EventKind::DocType, "w:r", " [<!ENTITY e \"x>]\"><!-- ] > --><?p ]>?>]",
       "<!DOCTYPE w:r [<!ENTITY e \"x>]\"><!-- ] > --><?p ]>?>]>"},
      {EventKind::Text, "", "\n", "\n"},
      {EventKind::Start, "w:r", "", "<w:r a=\"1 &amp; 2\" w:b='q\"\t'>"},
      {EventKind::Text, "", "t", "t"},
      {EventKind::GeneralRef, "lt", "", "&lt;"},
      {EventKind::Text, "", "x", "x"},
      {EventKind::GeneralRef, "#65", "", "&#65;"},
      {EventKind::CData, "", "c<d", "<![CDATA[c<d]]>"},
      {EventKind::Comment, "", "k", "<!--k-->"},
      {EventKind::PI, "p", "d ", "<?p  d ?>"},
      {EventKind::Empty, "e", "", "<e/>"},
      {EventKind::End, "w:r", "", "</w:r >"},
      {EventKind::Text, "", "\n", "\n"},
      {EventKind::Eof, "", "", ""},
  };
  PullReader reader(input);
  std::size_t offset = 3;  // after the byte order mark
  for (const Expected& want : expected) {
    Result<Event> event = reader.next();
    ASSERT_TRUE(event.ok()) << event.error().to_string();
    SCOPED_TRACE(std::string(event_kind_name(want.kind)) + " " + std::string(want.source));
    EXPECT_EQ(event->kind, want.kind);
    EXPECT_EQ(event->name, want.name);
    EXPECT_EQ(event->text, want.text);
    EXPECT_EQ(event->source(input), want.source);
    // The events tile the input: each begins where the previous one ended.
    EXPECT_EQ(event->offset, offset);
    offset = event->end;
    if (want.kind == EventKind::Start) {
      ASSERT_EQ(event->attributes.size(), 2u);
      EXPECT_EQ(event->attributes[0].name, "a");
      EXPECT_EQ(event->attributes[0].value, "1 &amp; 2");
      EXPECT_EQ(event->attributes[1].name, "w:b");
      EXPECT_EQ(event->attributes[1].value, "q\"\t");
      EXPECT_EQ(input.substr(event->attributes[1].offset, 3), "w:b");
    }
  }
  EXPECT_EQ(offset, input.size());
  // The end stays the end.
  EXPECT_EQ(reader.next()->kind, EventKind::Eof);
}

std::string read_all(std::string_view input, ReaderOptions options = {}) {
  PullReader reader(input, options);
  Event event;
  while (reader.read(event))
    if (event.kind == EventKind::Eof) return "";
  return reader.error().to_string();
}

TEST(PullReader, RefusesMalformedInputWithItsPlace) {
  struct Row {
    std::string_view input;
    std::string_view message;
  };
  const Row rows[] = {
      {"<a></b>", "Parsing error: mismatched end tag: expected </a>, found </b> at line 1, column 4"},
      {"<a>\n  <b></c></a>", "mismatched end tag: expected </b>, found </c> at line 2, column 6"},
      {"<a><b></a>", "mismatched end tag: expected </b>, found </a>"},
      {"</a>", "end tag </a> without a start tag"},
      {"<a>", "unexpected end of input: <a> is not closed"},
      {"<a", "unexpected end of input inside a start tag"},
      {"<", "unexpected end of input after '<'"},
      {"<1a/>", "expected an element name after '<'"},
      {"<a></ a>", "expected an element name after '</'"},
      {"<a></a b>", "expected '>' to close an end tag"},
      {"<a b='1' b='2'/>", "duplicate attribute 'b' at line 1, column 10"},
      {"<a b='<'/>", "'<' is not allowed in an attribute value"},
      {"<a b=1/>", "expected a quoted attribute value"},
      {"<a b='1/>", "attribute value is not closed"},
      {"<a b/>", "expected '=' after an attribute name"},
      {"<a b='1'c='2'/>", "expected white space before an attribute"},
      {"<a b='1' / >", "expected '>' after '/' in a start tag"},
      {"<a b='&x'/>", "entity reference is not closed by ';'"},
      {"x<a/>", "text outside the root element at line 1, column 1"},
      {"<a/>x", "text outside the root element"},
      {"<a/><b/>", "content after the root element"},
      {"<a/>&amp;", "entity reference outside the root element"},
      {"<![CDATA[x]]><a/>", "CDATA section outside the root element"},
      {"<a>]]></a>", "']]>' is not allowed in text"},
      {"<a>\x01</a>", "invalid character U+0001"},
      {"<a b='\x1F'/>", "invalid character U+001F"},
      {"<a><!-- x -- y --></a>", "'--' is not allowed inside a comment"},
      {"<a><!-- x ---></a>", "'--' is not allowed inside a comment"},
      {"<a><!-- x </a>", "comment is not closed"},
      {"<a><![CDATA[x</a>", "CDATA section is not closed"},
      {"<a><!ELEMENT a></a>", "unexpected markup after '<!'"},
      {"<a><?p x</a>", "processing instruction is not closed"},
      {"<a><?px?></a>", ""},
      {"<a><?p \x01?></a>", "invalid character U+0001"},
      {" <?xml version='1.0'?><a/>", "the XML declaration may only stand at the start of the document"},
      {"<?XML version='1.0'?><a/>", "the processing instruction target 'XML' is reserved"},
      {"<?xml encoding='UTF-8'?><a/>", "malformed XML declaration"},
      {"<a>&;</a>", "'&' must begin an entity or character reference"},
      {"<a>& b</a>", "'&' must begin an entity or character reference"},
      {"<a>&amp</a>", "entity reference is not closed by ';'"},
      {"<a>&#x;</a>", "malformed character reference"},
      {"<a>&#12a;</a>", "entity reference is not closed by ';'"},
      {"<a/><!DOCTYPE a>", "DOCTYPE declaration after the prolog"},
      {"<!DOCTYPE a><!DOCTYPE a><a/>", "DOCTYPE declaration after the prolog"},
      {"<!DOCTYPE a [<!ENTITY x '>]><a/>", "literal in the DOCTYPE declaration is not closed"},
      {"<!DOCTYPEa><a/>", "expected white space after '<!DOCTYPE'"},
      {"<!DOCTYPE a [ <a/>", "DOCTYPE declaration is not closed"},
      {"", "no root element"},
      {"<!-- only a comment -->\n", "no root element"},
      // Well-formed documents the reader must accept.
      {"<a>&unknown;&#x10FFFF;</a>", ""},
      {"<a b=\"'\" c='\"'>]]</a>", ""},
      {"<?xml version='1.0'?><!--c--><?p?><a/><!--c--> \n", ""},
      {"<a></a\t>", ""},
  };
  for (const Row& row : rows) {
    const std::string error = read_all(row.input);
    if (row.message.empty()) {
      EXPECT_EQ(error, "") << row.input;
    } else {
      EXPECT_NE(error.find(row.message), std::string::npos) << row.input << "\n got: " << error;
    }
  }
}

const SecurityError* security_cause(const ZembraError& error) { return error.source_as<SecurityError>(); }

TEST(PullReader, BoundsDepthReferenceNamesAndIterations) {
  ReaderOptions options;
  options.max_depth = 3;
  EXPECT_EQ(read_all("<a><b><c/><c></c></b></a>", options), "");
  EXPECT_EQ(read_all("<a><b><c><d/></c></b></a>", options), "Security violation: XML depth exceeded: 4 (max: 3)");
  {
    PullReader reader("<a><b><c><d></d></c></b></a>", options);
    Event event;
    while (reader.read(event) && event.kind != EventKind::Eof) {
    }
    ASSERT_NE(security_cause(reader.error()), nullptr);
    EXPECT_EQ(security_cause(reader.error())->kind(), SecurityErrorKind::XmlDepthExceeded);
    EXPECT_EQ(reader.error().to_string(), "Security violation: XML depth exceeded: 4 (max: 3)");
  }

  options = {};
  options.max_reference_length = 8;
  EXPECT_EQ(read_all("<a>&abcdefgh;&#x10FFFF;</a>", options), "");
  {
    PullReader reader("<a>&abcdefghi;</a>", options);
    Event event;
    while (reader.read(event) && event.kind != EventKind::Eof) {
    }
    ASSERT_NE(security_cause(reader.error()), nullptr);
    EXPECT_EQ(reader.error().to_string(), "Security violation: Entity too long: 9 chars (max: 8)");
  }
  // A hostile reference name is cut off at the limit, not scanned to its end.
  const std::string long_name = "<a>&" + std::string(10'000'000, 'x') + ";</a>";
  EXPECT_EQ(read_all(long_name), "Security violation: Entity too long: 1048577 chars (max: 1048576)");

  // One iteration per event, the end included.
  const std::string document = "<a><b/>text</a>";  // Start, Empty, Text, End, Eof
  for (const std::uint64_t max : {5u, 4u}) {
    IterationBudget budget(max);
    options = {};
    options.budget = &budget;
    const std::string error = read_all(document, options);
    if (max == 5) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(budget.used(), 5u);
    } else {
      EXPECT_EQ(error, "Security violation: Too many iterations: 5 (max: 4)");
    }
  }
}

TEST(PullReader, PollsTheCancellationTokenThroughItsBudget) {
  std::string document = "<a>";
  for (int i = 0; i < 5000; ++i) document += "<b/>";
  document += "</a>";
  CancellationToken token;
  token.cancel();
  IterationBudget budget(10'000'000, token);
  ReaderOptions options;
  options.budget = &budget;
  EXPECT_EQ(read_all(document, options), "Extraction cancelled");
  EXPECT_LE(budget.used(), IterationBudget::kPollInterval);
}

TEST(PullReader, FailuresAndTheEndRepeat) {
  PullReader reader("<a></b>");
  ASSERT_TRUE(reader.next().ok());
  const Result<Event> first = reader.next();
  ASSERT_FALSE(first.ok());
  const Result<Event> again = reader.next();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().to_string(), first.error().to_string());
}

TEST(PullReader, ReadsAMillionLevelsWithoutRecursion) {
  const std::size_t levels = 1'000'000;
  const std::string document = testing::nested_document(levels);
  ReaderOptions options;
  options.max_depth = levels;
  PullReader reader(document, options);
  Event event;
  std::size_t deepest = 0;
  while (reader.read(event) && event.kind != EventKind::Eof) deepest = std::max(deepest, reader.depth());
  EXPECT_EQ(event.kind, EventKind::Eof);
  EXPECT_EQ(deepest, levels);
  // With the default limit the same document stops at depth 1,025.
  EXPECT_EQ(read_all(document), "Security violation: XML depth exceeded: 1025 (max: 1024)");
}

TEST(PullReader, ChecksDuplicatesAmongManyAttributes) {
  std::string tag = "<a";
  for (int i = 0; i < 200; ++i) tag += " n" + std::to_string(i) + "='v'";
  EXPECT_EQ(read_all(tag + "/>"), "");
  const std::string error = read_all(tag + " n17='again'/>");
  EXPECT_NE(error.find("duplicate attribute 'n17'"), std::string::npos) << error;
}

}  // namespace
}  // namespace zembra::xml
