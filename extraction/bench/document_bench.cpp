// The derivation of a generated document (content, pages, formulas, links, OCR elements) and its
// plain rendering, at 200,000 elements on 500 pages beside the same document at half the size:
// doubling the elements should cost at most 2.2 times the time.

#include <benchmark/benchmark.h>

#include "zembra/extraction/derive.hpp"
#include "zembra/rendering/plain.hpp"
#include "zembra/types/internal_builder.hpp"

namespace {

using namespace zembra;
using types::ElementKind;
using types::ElementTag;

types::InternalDocument generated(std::uint32_t pages, std::uint32_t elements) {
  types::InternalDocumentBuilder b("docx");
  const std::uint32_t per_page = elements / pages;
  for (std::uint32_t page = 1; page <= pages; ++page) {
    b.push_heading(1, "Chapter " + std::to_string(page), page);
    std::uint32_t made = 1;
    while (made + 8 <= per_page) {
      b.push_simple(ElementKind::of(ElementTag::Paragraph),
                    "A paragraph of running text on page " + std::to_string(page) +
                        " with enough words to look like prose in a real document.",
                    page);
      b.start_list(false, page);
      b.push_simple(ElementKind::list_item(false), "an item", page);
      b.push_simple(ElementKind::list_item(false), "another item", page);
      b.end_list();
      b.push_heading(2, "Section " + std::to_string(made), page);
      b.push_formula("x_" + std::to_string(made) + " = y^2", page);
      b.push_footnote_ref(std::to_string(made), "n" + std::to_string(page), page);
      made += 8;
    }
    b.push_table_from_cells({{"a", "b"}, {"1", "2"}}, page);
    b.push_footnote_definition("A note.", "n" + std::to_string(page), page);
    made += 2;
    for (; made < per_page; ++made) b.push_simple(ElementKind::of(ElementTag::Paragraph), "Filler.", page);
    b.push_page_break();
    types::ExtractedUri uri;
    uri.url = "https://example.org/" + std::to_string(page % 50);
    b.document().push_uri(std::move(uri));
  }
  return std::move(b).build();
}

void derive_and_render(benchmark::State& state) {
  const auto pages = static_cast<std::uint32_t>(state.range(0));
  const auto elements = static_cast<std::uint32_t>(state.range(1));
  const types::InternalDocument source = generated(pages, elements);
  for (auto _ : state) {
    state.PauseTiming();
    types::InternalDocument document = source;
    state.ResumeTiming();
    types::ExtractedDocument result =
        extraction::derive::derive_extraction_result(std::move(document), false, core::config::OutputFormat());
    benchmark::DoNotOptimize(result.content.data());
  }
  state.counters["elements"] = static_cast<double>(source.elements.size());
}

void plain_only(benchmark::State& state) {
  const types::InternalDocument source =
      generated(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  for (auto _ : state) {
    std::string text = rendering::plain::render_plain(source);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["elements"] = static_cast<double>(source.elements.size());
}

}  // namespace

BENCHMARK(derive_and_render)->Args({250, 100'000})->Args({500, 200'000})->Args({1000, 400'000})->Unit(benchmark::kMillisecond);
BENCHMARK(plain_only)->Args({250, 100'000})->Args({500, 200'000})->Args({1000, 400'000})->Unit(benchmark::kMillisecond);
