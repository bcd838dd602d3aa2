// The XML reader and tree against expat: on every XML part of the office fixtures and on a
// generated 100 MB word-processing part, the folded events (names, attributes, text, comments,
// processing instructions) are the same, and every element's span is exactly the bytes expat
// reports for its tags.

#include <zip.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/expat_oracle.hpp"
#include "support/wordml_generator.hpp"
#include "support/xml_folding.hpp"
#include "zembra/xml/pull_reader.hpp"
#include "zembra/xml/tree.hpp"

namespace zembra::testing {
namespace {

struct Part {
  std::string name;
  std::string bytes;
};

std::filesystem::path fixture_dir() {
  const char* source = std::getenv("ZEMBRA_SOURCE_DIR");
  return std::filesystem::path(source ? source : ZEMBRA_SOURCE_FALLBACK) / "tests/fixtures/xml";
}

// Every entry of the fixture packages whose bytes are XML.
std::vector<Part> office_xml_parts() {
  std::vector<Part> parts;
  for (const auto& file : std::filesystem::directory_iterator(fixture_dir())) {
    int error = 0;
    zip_t* archive = zip_open(file.path().c_str(), ZIP_RDONLY, &error);
    if (!archive) {
      ADD_FAILURE() << "cannot open " << file.path();
      continue;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.size == 0) continue;
      const std::string name = stat.name;
      if (!name.ends_with(".xml") && !name.ends_with(".rels") && !name.ends_with(".rdf")) continue;
      std::string bytes(stat.size, '\0');
      zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
      const zip_int64_t read = zip_fread(entry, bytes.data(), stat.size);
      zip_fclose(entry);
      EXPECT_EQ(read, static_cast<zip_int64_t>(stat.size)) << name;
      parts.push_back(Part{file.path().filename().string() + ":" + name, std::move(bytes)});
    }
    zip_close(archive);
  }
  return parts;
}

Comparison compare_reader(std::string_view bytes) {
  ExpatComparison comparison(bytes, /*namespaces=*/false, /*check_ranges=*/true);
  const std::string error = fold_reader_events(bytes, comparison);
  EXPECT_EQ(error, "");
  return comparison.finish();
}

Comparison compare_tree(const xml::Document& document, std::string_view bytes, bool check_ranges) {
  ExpatComparison comparison(bytes, /*namespaces=*/true, check_ranges);
  fold_tree_events(document, comparison);
  return comparison.finish();
}

// Each element's source, read on its own, holds the same elements, attributes and text as the
// element's subtree: the span is a complete element, not merely the right offsets.
void expect_slices_reparse(const xml::Document& document, const std::string& part) {
  std::size_t checked = 0;
  for (const xml::Node node : document.root().descendants()) {
    if (!node.is_element()) continue;
    const std::string_view slice = node.source();
    ASSERT_TRUE(slice.starts_with("<" + std::string(node.qname()))) << part;
    std::vector<FoldedEvent> from_slice;
    ExpatStream expat(slice, /*namespaces=*/false);
    while (const FoldedEvent* event = expat.next()) from_slice.push_back(*event);
    ASSERT_EQ(expat.error(), "") << part << " element " << node.qname() << " at " << node.span().begin;
    // The subtree's events with raw names, from the reader over the same slice.
    std::vector<FoldedEvent> from_reader;
    ASSERT_EQ(fold_reader_events(slice, [&](const FoldedEvent& event) { from_reader.push_back(event); }), "");
    ASSERT_EQ(from_reader.size(), from_slice.size()) << part;
    for (std::size_t i = 0; i < from_slice.size(); ++i) ASSERT_TRUE(from_reader[i].same_content(from_slice[i]));
    // The root of the slice is this element.
    ASSERT_FALSE(from_slice.empty());
    EXPECT_EQ(from_slice.front().name, node.qname());
    ++checked;
  }
  EXPECT_GT(checked, 0u) << part;
}

TEST(XmlAgainstExpat, EveryXmlPartOfTheOfficeFixtures) {
  const std::vector<Part> parts = office_xml_parts();
  // Six packages: docx, xlsx, pptx, odt, ods, odp.
  ASSERT_GE(parts.size(), 40u);
  for (const Part& part : parts) {
    SCOPED_TRACE(part.name);
    const Comparison reader = compare_reader(part.bytes);
    EXPECT_TRUE(reader.ok);
    EXPECT_GT(reader.events, 1u);
    Result<xml::Document> document = xml::Document::parse(part.bytes);
    ASSERT_TRUE(document.ok()) << document.error().to_string();
    const Comparison tree = compare_tree(*document, part.bytes, true);
    EXPECT_TRUE(tree.ok);
    EXPECT_EQ(tree.events, reader.events);
    expect_slices_reparse(*document, part.name);
  }
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    int length;
    if (b < 0x80) {
      c = b, length = 1;
    } else if (b < 0xE0) {
      c = b & 0x1F, length = 2;
    } else if (b < 0xF0) {
      c = b & 0x0F, length = 3;
    } else {
      c = b & 0x07, length = 4;
    }
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string utf16_bytes(std::u16string_view units, bool big_endian, bool bom) {
  std::string out;
  if (bom) out += big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  }
  return out;
}

TEST(XmlAgainstExpat, Utf16PartsAreReadAsTheirUtf8Text) {
  std::string text = make_wordml_document(200'000, 7);
  // The declaration must name the encoding the bytes are in.
  text.replace(text.find("UTF-8"), 5, "UTF-16");
  const std::u16string units = utf8_to_utf16(text);
  for (const bool big_endian : {false, true}) {
    for (const bool bom : {true, false}) {
      SCOPED_TRACE(std::string(big_endian ? "big" : "little") + (bom ? " endian with BOM" : " endian without BOM"));
      const std::string bytes = utf16_bytes(units, big_endian, bom);
      Result<xml::Document> document = xml::Document::parse(bytes);
      ASSERT_TRUE(document.ok()) << document.error().to_string();
      EXPECT_EQ(document->source(), text);
      EXPECT_TRUE(compare_tree(*document, bytes, /*check_ranges=*/false).ok);
    }
  }
}

TEST(XmlAgainstExpat, GeneratedHundredMegabyteDocumentPart) {
  const std::string part = make_wordml_document(100u << 20);
  ASSERT_GE(part.size(), 100u << 20);
  // The reader and the tree are compared on two threads; each has its own expat.
  Comparison reader;
  std::thread reader_thread([&] { reader = compare_reader(part); });

  xml::TreeOptions options;
  options.max_iterations = 100'000'000;
  Result<xml::Document> document = xml::Document::parse(part, options);
  Comparison tree;
  if (document.ok()) tree = compare_tree(*document, part, /*check_ranges=*/true);
  reader_thread.join();

  ASSERT_TRUE(document.ok()) << document.error().to_string();
  EXPECT_TRUE(reader.ok);
  EXPECT_GT(reader.events, 6'000'000u);
  EXPECT_TRUE(tree.ok);
  EXPECT_EQ(tree.events, reader.events);
}

}  // namespace
}  // namespace zembra::testing
