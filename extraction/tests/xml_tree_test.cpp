#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/nested_document.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/xml/tree.hpp"

namespace zembra::xml {
namespace {

using extractors::security::SecurityError;
using extractors::security::SecurityErrorKind;

using namespace std::string_view_literals;

constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

Document parse_ok(std::string_view text, const TreeOptions& options = {}) {
  Result<Document> document = Document::parse(text, options);
  EXPECT_TRUE(document.ok()) << document.error().to_string();
  return std::move(document).value();
}

TEST(XmlTree, ResolvesNamespacesAndKeepsQualifiedNames) {
  const std::string text =
      "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' xmlns='urn:d'>"
      "<w:p w:rsidR='00A1' plain='1' xml:space='preserve'>"
      "<item><w:t/></item>"
      "<x xmlns='' xmlns:w='urn:other'><w:t/><y/></x>"
      "<z/>"
      "</w:p></w:document>";
  const Document document = parse_ok(text);
  const Node root = document.root_element();
  EXPECT_EQ(root.qname(), "w:document");
  EXPECT_EQ(root.prefix(), "w");
  EXPECT_EQ(root.local_name(), "document");
  EXPECT_EQ(root.namespace_uri(), kW);

  const Node p = root.child(kW, "p");
  ASSERT_TRUE(p);
  EXPECT_EQ(p.attribute(kW, "rsidR"), "00A1");
  // An unprefixed attribute has no namespace, whatever the default namespace is.
  EXPECT_EQ(p.attribute("plain"), "1");
  EXPECT_EQ(p.attribute("urn:d", "plain"), std::nullopt);
  EXPECT_EQ(p.attribute(kXmlNamespace, "space"), "preserve");
  EXPECT_EQ(p.attribute("rsidR"), std::nullopt);
  std::vector<std::string> attributes;
  for (const AttributeView attribute : p.attributes())
    attributes.push_back(std::string(attribute.qname()) + "|" + std::string(attribute.prefix()) + "|" +
                         std::string(attribute.local_name()) + "|" + std::string(attribute.namespace_uri()));
  EXPECT_EQ(attributes, (std::vector<std::string>{"w:rsidR|w|rsidR|" + std::string(kW), "plain||plain|",
                                                  "xml:space|xml|space|" + std::string(kXmlNamespace)}));

  const Node item = p.first_child();
  EXPECT_TRUE(item.has_name("urn:d", "item"));
  EXPECT_TRUE(item.first_child().has_name(kW, "t"));
  const Node x = item.next_sibling();
  EXPECT_TRUE(x.has_name("", "x"));  // xmlns='' undeclares the default
  EXPECT_TRUE(x.first_child().has_name("urn:other", "t"));  // shadowed prefix
  EXPECT_EQ(x.first_child().qname(), "w:t");
  EXPECT_TRUE(x.last_child().has_name("", "y"));
  // Out of x's scope the outer bindings hold again.
  EXPECT_TRUE(x.next_sibling().has_name("urn:d", "z"));
}

TEST(XmlTree, DecodesTextAndAttributeValues) {
  const std::string text =
      "<r v='a\tb\r\nc&#10;d&#x9;e&lt;' w=\"&apos;&quot;&amp;\">"
      "a &amp; b<![CDATA[<c>&amp;]]>&#x1F600;\r\nend\rx<!--k\r\n--><x/>tail<![CDATA[]]></r>";
  const Document document = parse_ok(text);
  const Node r = document.root_element();
  // White space in a value is a space each (CR LF one), a character reference keeps its own.
  EXPECT_EQ(r.attribute("v"), "a b c\nd\te<");
  EXPECT_EQ(r.attribute("w"), "'\"&");
  const Node run = r.first_child();
  ASSERT_TRUE(run.is_text());
  // Text, CDATA and references are one text; line ends become LF.
  EXPECT_EQ(run.text(), "a & b<c>&amp;\xF0\x9F\x98\x80\nend\nx");
  EXPECT_EQ(run.source(), "a &amp; b<![CDATA[<c>&amp;]]>&#x1F600;\r\nend\rx");
  EXPECT_EQ(r.text(), run.text());
  const Node comment = run.next_sibling();
  EXPECT_EQ(comment.kind(), NodeKind::Comment);
  EXPECT_EQ(comment.text(), "k\n");
  EXPECT_EQ(comment.next_sibling().source(), "<x/>");
  // An empty CDATA section adds no node.
  EXPECT_EQ(r.last_child().text(), "tail");
  EXPECT_EQ(r.last_child().source(), "tail<![CDATA[]]>");
}

TEST(XmlTree, SpansSliceEachElementOutOfTheSource) {
  const std::string text =
      "<?xml version='1.0'?>\n<!--prolog--><?app data?>\n<a:r xmlns:a='urn:a'>\n"
      " <a:p x='&gt;'>one<a:b>two</a:b ></a:p>\n <a:e/><a:p>&#x20AC;</a:p>\n</a:r>\n<!--after-->";
  const Document document = parse_ok(text);
  std::vector<std::string> slices;
  for (const Node node : document.root().descendants())
    if (node.is_element()) slices.emplace_back(node.source());
  EXPECT_EQ(slices, (std::vector<std::string>{
                        text.substr(text.find("<a:r"), text.find("\n<!--after") - text.find("<a:r")),
                        "<a:p x='&gt;'>one<a:b>two</a:b ></a:p>", "<a:b>two</a:b >", "<a:e/>",
                        "<a:p>&#x20AC;</a:p>"}));
  // The document node holds the prolog's and epilog's comments and instructions around the root.
  std::vector<NodeKind> top;
  for (const Node node : document.root().children()) top.push_back(node.kind());
  EXPECT_EQ(top, (std::vector<NodeKind>{NodeKind::Comment, NodeKind::ProcessingInstruction, NodeKind::Element,
                                        NodeKind::Comment}));
  const Node instruction = document.root().first_child().next_sibling();
  EXPECT_EQ(instruction.target(), "app");
  EXPECT_EQ(instruction.text(), "data");
  EXPECT_EQ(document.root().span().end, text.size());
}

TEST(XmlTree, NavigatesInBothDirectionsAndInDocumentOrder) {
  const Document document = parse_ok("<r><a><a1/><a2/></a>t<b/><c><c1>x</c1></c></r>");
  const Node r = document.root_element();
  std::string order;
  for (const Node node : r.descendants()) order += node.is_element() ? std::string(node.qname()) + " " : "# ";
  EXPECT_EQ(order, "r a a1 a2 # b c c1 # ");
  const Node c = r.last_child();
  EXPECT_EQ(c.qname(), "c");
  EXPECT_EQ(c.previous_sibling().qname(), "b");
  EXPECT_TRUE(c.previous_sibling().previous_sibling().is_text());
  EXPECT_EQ(r.first_child().previous_sibling(), Node());
  EXPECT_EQ(c.first_child().parent(), c);
  EXPECT_EQ(r.parent(), document.root());
  EXPECT_EQ(document.root().parent(), Node());
  // Walking a subtree stays inside it.
  std::string inside_a;
  for (const Node node : r.first_child().descendants()) inside_a += std::string(node.qname()) + " ";
  EXPECT_EQ(inside_a, "a a1 a2 ");
  EXPECT_EQ(document.node(document.node_count() - 1).text(), "x");
  EXPECT_EQ(document.node(static_cast<std::uint32_t>(document.node_count())), Node());
}

TEST(XmlTree, NodesStayValidWhenTheDocumentMoves) {
  Document document = parse_ok("<r><a>&amp;x</a></r>");
  const Node a = document.root_element().first_child();
  const Document moved = std::move(document);
  EXPECT_EQ(a.text(), "&x");
  EXPECT_EQ(moved.root_element().first_child(), a);
}

TEST(XmlTree, RefusesWhatXmlWithoutADtdDoesNotAllow) {
  struct Row {
    std::string_view text;
    std::string_view message;
  };
  const Row rows[] = {
      {"<!DOCTYPE r><r/>", "Parsing error: a DOCTYPE declaration is not allowed at line 1, column 1"},
      {"<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", "a DOCTYPE declaration is not allowed"},
      {"<r>&nbsp;</r>", "unknown entity '&nbsp;' at line 1, column 4"},
      {"<r a='x&foo;'/>", "unknown entity '&foo;' at line 1, column 8"},
      {"<r>&#0;</r>", "character reference to a character XML does not allow"},
      {"<r>&#xD800;</r>", "character reference to a character XML does not allow"},
      {"<r a='&#xFFFF;'/>", "character reference to a character XML does not allow"},
      {"<p:r/>", "unbound namespace prefix 'p'"},
      {"<r p:a='1'/>", "unbound namespace prefix 'p'"},
      {"<r xmlns:p=''/>", "a prefix cannot be bound to an empty namespace"},
      {"<r xmlns:xml='urn:x'/>", "the prefix 'xml' cannot be bound to another namespace"},
      {"<r xmlns:x='http://www.w3.org/XML/1998/namespace'/>", "only the prefix 'xml' may be bound"},
      {"<r xmlns:xmlns='urn:x'/>", "the prefix 'xmlns' cannot be declared"},
      {"<r xmlns='http://www.w3.org/2000/xmlns/'/>", "the xmlns namespace cannot be bound"},
      {"<xmlns:r/>", "an element cannot use the prefix 'xmlns'"},
      {"<r xmlns:a='u' xmlns:b='u' a:x='1' b:x='2'/>", "duplicate attribute 'x' in the namespace u"},
      {"<a:/>", "malformed qualified name 'a:'"},
      {"<r :a='1'/>", "malformed qualified name ':a'"},
      {"<a:b:c xmlns:a='u'/>", "malformed qualified name 'a:b:c'"},
      {"<r xmlns:='u'/>", "malformed namespace declaration 'xmlns:'"},
      {"<r>\xC3</r>", "invalid UTF-8 at line 1, column 4"},
      {"<r>\xC0\x80</r>", "invalid UTF-8"},
      {"<r>\xED\xA0\x80</r>", "invalid UTF-8"},
      {"<r>\xF4\x90\x80\x80</r>", "invalid UTF-8"},
      {"\xFF\xFE<\0r\0>\0\x00\xD8<\0/\0r\0>\0"sv, "the text is not valid UTF-16LE"},
      {"<?xml version='1.0' encoding='UTF-16'?><r/>", "the XML declaration names UTF-16 but the text is not in UTF-16"},
      {"<?xml version='1.0' encoding='Shift_JIS'?><r>\x82</r>", "the text is not valid Shift_JIS"},
      {"<?xml version='1.0' encoding='klingon'?><r/>", "unknown XML encoding 'klingon'"},
      {"<r></s>", "mismatched end tag"},
  };
  for (const Row& row : rows) {
    const Result<Document> document = Document::parse(row.text);
    ASSERT_FALSE(document.ok()) << row.text;
    EXPECT_EQ(document.error().kind(), ErrorKind::Parsing) << row.text;
    EXPECT_NE(document.error().to_string().find(row.message), std::string::npos)
        << row.text << "\n got: " << document.error().to_string();
  }
  // Accepted: every encoding label of UTF-8, references the tree knows, a declared prefix on an
  // attribute whose name matches another's local name.
  for (const std::string_view text :
       {"<?xml version='1.0' encoding=' UTF8 '?><r/>", "<r>&lt;&gt;&amp;&apos;&quot;&#9;&#x10FFFF;</r>",
        "<r xmlns:a='u' a:x='1' x='2'/>", "\xEF\xBB\xBF<r/>"})
    EXPECT_TRUE(Document::parse(text).ok()) << text;
}

TEST(XmlTree, ReadsUtf16WithAndWithoutAByteOrderMark) {
  const struct {
    std::string_view bytes;
    std::string_view encoding;
  } rows[] = {
      {"\xFF\xFE<\0r\0>\0\xE9\0=\xD8\x00\xDE<\0/\0r\0>\0"sv, "UTF-16LE"},
      {"\xFE\xFF\0<\0r\0>\0\xE9\xD8=\xDE\x00\0<\0/\0r\0>"sv, "UTF-16BE"},
      {"<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0'\0\x31\0.\0\x30\0'\0?\0>\0<\0r\0>\0\xE9\0=\xD8\x00\xDE<\0/\0r\0>\0"sv,
       "UTF-16LE"},
  };
  for (const auto& row : rows) {
    const Document document = parse_ok(row.bytes);
    EXPECT_EQ(document.root_element().text(), "\xC3\xA9\xF0\x9F\x98\x80") << row.encoding;
    EXPECT_EQ(document.root_element().source(), "<r>\xC3\xA9\xF0\x9F\x98\x80</r>") << row.encoding;
  }
}

const SecurityError* security_cause(const Result<Document>& document) {
  return document.ok() ? nullptr : document.error().source_as<SecurityError>();
}

TEST(XmlTree, ChargesEveryNodeAndBoundsDepth) {
  // Nodes: r, a, text, comment, b, instruction = 6 (the document node is free).
  const std::string text = "<r><a>x</a><!--c--><b/><?p?></r>";
  IterationBudget budget(6);
  TreeOptions options;
  options.budget = &budget;
  const Document document = parse_ok(text, options);
  EXPECT_EQ(budget.used(), 6u);
  EXPECT_EQ(document.node_count(), 7u);

  IterationBudget short_budget(5);
  options.budget = &short_budget;
  Result<Document> refused = Document::parse(text, options);
  ASSERT_NE(security_cause(refused), nullptr);
  EXPECT_EQ(refused.error().to_string(), "Security violation: Too many iterations: 6 (max: 5)");

  // Without a budget of its own the tree charges max_iterations.
  options = TreeOptions{};
  options.max_iterations = 5;
  EXPECT_EQ(Document::parse(text, options).error().to_string(), "Security violation: Too many iterations: 6 (max: 5)");

  options = TreeOptions{};
  options.max_nodes = 5;
  EXPECT_NE(Document::parse(text, options).error().to_string().find("the document has more than 5 nodes"),
            std::string::npos);

  extractors::security::SecurityLimits limits;
  limits.max_xml_depth = 2;
  options = TreeOptions::from_limits(limits);
  EXPECT_TRUE(Document::parse("<r><a/><b>x</b></r>", options).ok());
  refused = Document::parse("<r><a><b/></a></r>", options);
  ASSERT_NE(security_cause(refused), nullptr);
  EXPECT_EQ(security_cause(refused)->kind(), SecurityErrorKind::XmlDepthExceeded);
  EXPECT_EQ(refused.error().to_string(), "Security violation: XML depth exceeded: 3 (max: 2)");
}

TEST(XmlTree, BuildsWalksAndFreesAMillionLevels) {
  const std::size_t levels = 1'000'000;
  const std::string text = testing::nested_document(levels);
  TreeOptions options;
  options.max_depth = levels;
  {
    const Document document = parse_ok(text, options);
    std::size_t elements = 0;
    Node deepest;
    for (const Node node : document.root().descendants()) {
      if (node.is_element()) ++elements;
      if (node.is_text()) deepest = node.parent();
    }
    EXPECT_EQ(elements, levels);
    EXPECT_EQ(deepest.source(), "<a>x</a>");
    EXPECT_EQ(document.root_element().span().end, text.size());
  }
  const Result<Document> refused = Document::parse(text);
  ASSERT_NE(security_cause(refused), nullptr);
  EXPECT_EQ(security_cause(refused)->kind(), SecurityErrorKind::XmlDepthExceeded);
}

}  // namespace
}  // namespace zembra::xml
