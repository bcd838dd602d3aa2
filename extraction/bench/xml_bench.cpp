// The XML reader beside its peers on one generated 100 MB word-processing part: the pull reader
// beside expat (both reporting every element, attribute and piece of text to the caller), and
// the tree build beside libxml2's xmlReadMemory (both building, then freeing, the whole tree).
// Each side starts from the part's bytes, so our UTF-8 check is measured too.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <string>

#include "support/wordml_generator.hpp"
#include "zembra/xml/pull_reader.hpp"
#include "zembra/xml/text_input.hpp"
#include "zembra/xml/tree.hpp"

namespace {

const std::string& part() {
  static const std::string bytes = zembra::testing::make_wordml_document(100u << 20);
  return bytes;
}

struct Counts {
  std::uint64_t elements = 0;
  std::uint64_t attributes = 0;
  std::uint64_t text_bytes = 0;
};

void BM_PullReader(benchmark::State& state) {
  const std::string& bytes = part();
  for (auto _ : state) {
    Counts counts;
    auto text = zembra::xml::prepare_xml_text(bytes);
    if (!text.ok()) state.SkipWithError(text.error().to_string().c_str());
    zembra::xml::PullReader reader(text->text());
    zembra::xml::Event event;
    while (reader.read(event) && event.kind != zembra::xml::EventKind::Eof) {
      switch (event.kind) {
        case zembra::xml::EventKind::Start:
        case zembra::xml::EventKind::Empty:
          ++counts.elements;
          for (const zembra::xml::Attribute& attribute : event.attributes) counts.attributes += attribute.value.size();
          break;
        case zembra::xml::EventKind::Text:
          counts.text_bytes += event.text.size();
          break;
        default:
          break;
      }
    }
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Expat(benchmark::State& state) {
  const std::string& bytes = part();
  for (auto _ : state) {
    Counts counts;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char*, const XML_Char** attributes) {
          auto* counts = static_cast<Counts*>(data);
          ++counts->elements;
          for (const XML_Char** a = attributes; *a; a += 2) counts->attributes += std::char_traits<char>::length(a[1]);
        },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int length) {
      static_cast<Counts*>(data)->text_bytes += static_cast<std::uint64_t>(length);
    });
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_ERROR)
      state.SkipWithError("expat failed");
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Tree(benchmark::State& state) {
  const std::string& bytes = part();
  zembra::xml::TreeOptions options;
  options.max_iterations = UINT64_MAX;
  for (auto _ : state) {
    auto document = zembra::xml::Document::parse(bytes, options);
    if (!document.ok()) state.SkipWithError(document.error().to_string().c_str());
    benchmark::DoNotOptimize(document->node_count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Libxml2Tree(benchmark::State& state) {
  const std::string& bytes = part();
  for (auto _ : state) {
    xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!document) state.SkipWithError("libxml2 failed");
    benchmark::DoNotOptimize(document);
    xmlFreeDoc(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_PullReader)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Tree)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Libxml2Tree)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
