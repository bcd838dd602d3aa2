// Strict decoding of a large object beside nlohmann's own parse of the same text. The text is one
// object of 100,000 members (1 MB), the shape of a stored setting or a bridge call that holds a
// large map. The reference is nlohmann::json::parse, which neither refuses duplicate keys nor
// keeps member order; the strict decoder should stay within three times its time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/foundation/json.hpp"

namespace {

std::string object_of_members(int members) {
  std::string text = "{";
  char member[32];
  for (int i = 0; i < members; ++i) {
    const int n = std::snprintf(member, sizeof member, "%s\"%05d\":%d", i == 0 ? "" : ",", i, i % 10);
    text.append(member, static_cast<std::size_t>(n));
  }
  text += '}';
  return text;
}

const std::string& large_object() {
  static const std::string text = object_of_members(100000);
  return text;
}

void BM_ParseStrictLargeObject(benchmark::State& state) {
  const std::string& text = large_object();
  for (auto _ : state) {
    auto value = varnel::json::parse_strict(text);
    if (!value || value->size() != 100000) state.SkipWithError("the object was not decoded");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseStrictLargeObject)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseLargeObject(benchmark::State& state) {
  const std::string& text = large_object();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseLargeObject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
