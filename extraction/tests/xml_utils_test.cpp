#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zembra/utils/utf8.hpp"
#include "zembra/utils/whitespace.hpp"
#include "zembra/utils/xml_utils.hpp"
#include "zembra/xml/text_input.hpp"
#include "zembra/xml/tree.hpp"

namespace zembra::utils {
namespace {

using namespace std::string_view_literals;
using xml::EventKind;
using xml_utils::EntityReader;

struct Seen {
  EventKind kind;
  std::string text;  // text of a text event, name otherwise
};

std::vector<Seen> read_folded(std::string_view input, std::string* error = nullptr) {
  EntityReader reader{xml::PullReader(input)};
  std::vector<Seen> seen;
  for (;;) {
    Result<xml::Event> event = reader.read_event();
    if (!event.ok()) {
      if (error) *error = event.error().to_string();
      return seen;
    }
    seen.push_back(Seen{event->kind, std::string(event->kind == EventKind::Text ? event->text : event->name)});
    if (event->kind == EventKind::Eof) return seen;
  }
}

std::string describe(const std::vector<Seen>& seen) {
  std::string out;
  for (const Seen& event : seen) out += std::string(xml::event_kind_name(event.kind)) + "(" + event.text + ") ";
  return out;
}

TEST(EntityReader, FoldsTextAndReferencesIntoOneTextEvent) {
  struct Row {
    std::string_view input;
    std::string_view events;
  };
  const Row rows[] = {
      {"<r>a&amp;b</r>", "Start(r) Text(a&b) End(r) Eof() "},
      {"<r>x&foo;y</r>", "Start(r) Text(xy) End(r) Eof() "},
      {"<r>&#65;&#x41;&#x1F600;&#xD800;&nbsp;&lt;</r>", "Start(r) Text(AA\xF0\x9F\x98\x80\xC2\xA0<) End(r) Eof() "},
      {"<r>&undefined;</r>", "Start(r) Text() End(r) Eof() "},
      // CDATA is not folded, and the event after a run comes next.
      {"<r>a&amp;<![CDATA[b&amp;]]>c<x/></r>", "Start(r) Text(a&) CData() Text(c) Empty(x) End(r) Eof() "},
      // Raw text is passed through unchanged, line ends included.
      {"<r>a\r\n&gt;</r>", "Start(r) Text(a\r\n>) End(r) Eof() "},
  };
  for (const Row& row : rows) EXPECT_EQ(describe(read_folded(row.input)), row.events) << row.input;
}

TEST(EntityReader, PassesASingleTextThroughWithoutCopying) {
  const std::string input = "<r>plain text</r>";
  EntityReader reader{xml::PullReader(input)};
  ASSERT_EQ(reader.read_event()->kind, EventKind::Start);
  const Result<xml::Event> text = reader.read_event();
  ASSERT_EQ(text->kind, EventKind::Text);
  EXPECT_EQ(text->text.data(), input.data() + 3);
  EXPECT_EQ(text->source(input), "plain text");
}

TEST(EntityReader, FoldedTextSpansTheWholeRun) {
  const std::string input = "<r>a&amp;b&lt;</r>";
  EntityReader reader{xml::PullReader(input)};
  ASSERT_TRUE(reader.read_event().ok());
  const Result<xml::Event> text = reader.read_event();
  EXPECT_EQ(text->text, "a&b<");
  EXPECT_EQ(text->source(input), "a&amp;b&lt;");
}

TEST(EntityReader, AReaderFailureInARunIsReturnedAtOnce) {
  std::string error;
  const std::vector<Seen> seen = read_folded("<r>a&amp;b</x>", &error);
  EXPECT_EQ(describe(seen), "Start(r) ");
  EXPECT_NE(error.find("mismatched end tag"), std::string::npos) << error;
}

// Nine levels of entities, each ten of the one before: a billion "lol"s if anything expanded them.
std::string billion_laughs() {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    text += " <!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) text += level == 1 ? "&lol;" : "&lol" + std::to_string(level - 1) + ";";
    text += "\">\n";
  }
  text += "]>\n<lolz>&lol9;<inner a=\"&lol9;\">&lol9;&lol9;</inner></lolz>";
  return text;
}

TEST(EntityReader, BillionLaughsYieldEmptyTextAndTheTreeRefusesThem) {
  const std::string text = billion_laughs();
  const std::vector<Seen> seen = read_folded(text);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().kind, EventKind::Eof);
  std::size_t produced = 0;
  for (const Seen& event : seen) {
    if (event.kind == EventKind::Text && event.text.find_first_not_of(" \n") != std::string::npos)
      ADD_FAILURE() << "text expanded: " << event.text.substr(0, 40);
    if (event.kind == EventKind::Text) produced += event.text.size();
  }
  // Only the white space between the prolog's parts is text; the references produced nothing.
  EXPECT_LE(produced, 3u);
  EXPECT_EQ(describe({seen.begin() + 4, seen.end()}),
            "Start(lolz) Text() Start(inner) Text() End(inner) End(lolz) Eof() ");
  EXPECT_EQ(seen[2].kind, EventKind::DocType);

  const Result<xml::Document> tree = xml::Document::parse(text);
  ASSERT_FALSE(tree.ok());
  EXPECT_NE(tree.error().to_string().find("a DOCTYPE declaration is not allowed"), std::string::npos);
}

TEST(ResolveGeneralRef, NumbersPredefinedNamesAndEverythingElse) {
  const struct {
    std::string_view name;
    std::string_view text;
  } rows[] = {
      {"#65", "A"},          {"#x41", "A"},         {"#x1F600", "\xF0\x9F\x98\x80"}, {"#xD800", ""},
      {"#0065", "A"},        {"#x0000041", "A"},    {"#9", "\t"},                    {"#x10FFFF", "\xF4\x8F\xBF\xBF"},
      {"#x110000", ""},      {"#0", ""},            {"#1", ""},                      {"#xFFFE", ""},
      {"#X41", ""},          {"#", ""},             {"#x", ""},                      {"#12a", ""},
      {"#99999999999999999999", ""},
      {"lt", "<"},           {"gt", ">"},           {"amp", "&"},                    {"apos", "'"},
      {"quot", "\""},        {"nbsp", "\xC2\xA0"},  {"LT", ""},                      {"foo", ""},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(xml_utils::resolve_general_ref(row.name), row.text) << row.name;
}

TEST(StripDoctype, RemovesTheFirstDeclarationOnly) {
  const struct {
    std::string_view text;
    std::string_view stripped;
    bool copied;
  } rows[] = {
      {"<?xml?><!DOCTYPE math [<!ENTITY a \"x>y\"> ]><math/>", "<?xml?><math/>", true},
      {"<!DOCTYPE a [ [ ] ] ><a/><!DOCTYPE b>", "<a/><!DOCTYPE b>", true},
      {"<math/>", "<math/>", false},
      {"<!DOCTYPE math [ <math/>", "<!DOCTYPE math [ <math/>", false},
      {"<!doctype html><p/>", "<!doctype html><p/>", false},
      {"a]<!DOCTYPE x]>b", "a]b", true},  // a "]" at depth 0 does not go below 0
  };
  for (const auto& row : rows) {
    const CowText result = xml_utils::strip_doctype(row.text);
    EXPECT_EQ(result.view(), row.stripped) << row.text;
    EXPECT_EQ(result.is_owned(), row.copied) << row.text;
    if (!row.copied) {
      EXPECT_EQ(result.view().data(), row.text.data());
    }
  }
}

TEST(NormalizeWhitespace, CollapsesAsciiWhiteSpaceOnly) {
  const struct {
    std::string_view text;
    std::string_view normalized;
    bool copied;
  } rows[] = {
      {"a b", "a b", false},
      {"", "", false},
      {"word", "word", false},
      {"a\tb", "a b", true},
      {"  a  b  ", "a b", true},
      {"   ", "", true},
      {"a \n\r\f b", "a b", true},
      {"\fa", "a", true},
      {"a ", "a", true},
      {"a\xC2\xA0 b", "a\xC2\xA0 b", false},    // U+00A0 stays
      {"\xC2\xA0 a\n", "\xC2\xA0 a", true},
      {"a\x0B b", "a\x0B b", false},            // vertical tab is not ASCII white space here
  };
  for (const auto& row : rows) {
    const CowText result = normalize_whitespace(row.text);
    EXPECT_EQ(result.view(), row.normalized) << row.text;
    EXPECT_EQ(result.is_owned(), row.copied) << row.text;
  }
}

TEST(TranscodeToUtf8, DecodesEveryLabelledEncodingAndMarksReplacements) {
  const struct {
    std::string_view label;
    std::string_view bytes;
    std::string_view text;
    bool lossy;
  } rows[] = {
      {"utf-16le", "A\0\xE9\0"sv, "A\xC3\xA9", false},
      {" UTF-16BE\n", "\0A\xD8\x3D\xDE\x00"sv, "A\xF0\x9F\x98\x80", false},
      {"utf-16", "=\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80", false},
      {"utf-16le", "\x00\xD8" "A\0"sv, "\xEF\xBF\xBD" "A", true},  // lone high surrogate
      {"utf-16le", "A\0B"sv, "A\xEF\xBF\xBD", true},               // odd trailing byte
      {"utf8", "\xC3\xA9", "\xC3\xA9", false},
      {"UTF-8", "a\xFF" "b", "a\xEF\xBF\xBD" "b", true},
      {"ISO-8859-1", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC", false},  // windows-1252, as labelled
      {"Shift_JIS", "\x82\xA0", "\xE3\x81\x82", false},
      {"shift_jis", "\x82", "\xEF\xBF\xBD", true},
  };
  for (const auto& row : rows) {
    const Result<xml::Transcoded> result = xml::transcode_to_utf8(row.bytes, row.label);
    ASSERT_TRUE(result.ok()) << row.label;
    EXPECT_EQ(result->text, row.text) << row.label;
    EXPECT_EQ(result->first_error.has_value(), row.lossy) << row.label;
  }
  EXPECT_EQ(xml::transcode_to_utf8("abc", "no-such-encoding").error().to_string(),
            "Parsing error: unknown XML encoding 'no-such-encoding'");
  EXPECT_EQ(xml::transcode_to_utf8("abc", "").error().to_string(), "Parsing error: unknown XML encoding ''");
  EXPECT_EQ(xml::transcode_to_utf8("abc", "ISO-2022-KR").error().to_string(),
            "Parsing error: unsupported XML encoding 'ISO-2022-KR'");
}

TEST(PrepareXmlText, DetectsTheEncodingAndUsesUtf8InPlace) {
  const std::string utf8 = "<?xml version='1.0' encoding=\"utf-8\"?><r>\xC3\xA9</r>";
  const Result<xml::XmlText> in_place = xml::prepare_xml_text(utf8);
  ASSERT_TRUE(in_place.ok());
  EXPECT_FALSE(in_place->transcoded());
  EXPECT_EQ(in_place->text().data(), utf8.data());
  EXPECT_EQ(in_place->encoding(), "UTF-8");

  const std::string with_bom = "\xEF\xBB\xBF<r/>";
  EXPECT_EQ(xml::prepare_xml_text(with_bom)->text(), "<r/>");

  const Result<xml::XmlText> utf16 = xml::prepare_xml_text("\xFE\xFF\0<\0r\0/\0>"sv);
  ASSERT_TRUE(utf16.ok());
  EXPECT_TRUE(utf16->transcoded());
  EXPECT_EQ(utf16->encoding(), "UTF-16BE");
  EXPECT_EQ(utf16->text(), "<r/>");

  EXPECT_EQ(xml::declared_encoding("<?xml version='1.0' encoding = 'ISO-8859-1' ?><r/>"), "ISO-8859-1");
  EXPECT_EQ(xml::declared_encoding("<?xml version='1.0'?><r encoding='x'/>"), std::nullopt);
  EXPECT_EQ(xml::declared_encoding("<r/>"), std::nullopt);
  const Result<xml::XmlText> declared = xml::prepare_xml_text("<?xml version='1.0' encoding='Shift_JIS'?><r>\x82\xA0</r>");
  ASSERT_TRUE(declared.ok());
  EXPECT_EQ(declared->encoding(), "Shift_JIS");
  EXPECT_EQ(declared->text(), "<?xml version='1.0' encoding='Shift_JIS'?><r>\xE3\x81\x82</r>");

  EXPECT_EQ(utils::find_invalid_utf8("abc\xF0\x9F\x98\x80\xE2\x82\xAC"), std::string_view::npos);
  EXPECT_EQ(utils::find_invalid_utf8(std::string(40, 'a') + "\x80"), 40u);
  EXPECT_EQ(utils::find_invalid_utf8("ab\xED\xA0\x80"), 2u);
}

}  // namespace
}  // namespace zembra::utils
