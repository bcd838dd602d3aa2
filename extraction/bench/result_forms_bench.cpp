// The extracted document's wire forms beside the reference libraries on the same data: our JSON
// writer beside nlohmann::json's dump of the same tree, and our MessagePack reader (building the
// typed records) beside msgpack-c's unpack (building its generic object tree) of the same bytes.
// The document is generated: every optional field present, children three deep, images with OCR
// results, and its bulky lists repeated 2,000 times (a few MB in each form).

#define MSGPACK_NO_BOOST 1
#include <msgpack.hpp>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "support/sample_document.hpp"
#include "zembra/types/document_forms.hpp"

namespace {

using zembra::types::ExtractedDocument;

const ExtractedDocument& document() {
  static const ExtractedDocument value = zembra::testing::sample_document(3, 2000);
  return value;
}

const std::string& json_text() {
  static const std::string text = *zembra::types::document_to_json(document());
  return text;
}

const std::vector<std::uint8_t>& map_bytes() {
  static const std::vector<std::uint8_t> bytes =
      *zembra::types::document_to_msgpack(document(), zembra::codec::RecordForm::Map);
  return bytes;
}

void JsonWriter_Zembra(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    auto text = zembra::types::document_to_json(document());
    size = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(JsonWriter_Zembra)->Unit(benchmark::kMillisecond);

void JsonWriter_NlohmannDump(benchmark::State& state) {
  const nlohmann::json tree = nlohmann::json::parse(json_text());
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = tree.dump();
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(JsonWriter_NlohmannDump)->Unit(benchmark::kMillisecond);

void MsgpackReader_Zembra(benchmark::State& state) {
  const auto& bytes = map_bytes();
  for (auto _ : state) {
    auto read = zembra::types::document_from_msgpack(bytes);
    if (!read.ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(MsgpackReader_Zembra)->Unit(benchmark::kMillisecond);

void MsgpackReader_MsgpackCUnpack(benchmark::State& state) {
  const auto& bytes = map_bytes();
  for (auto _ : state) {
    msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    benchmark::DoNotOptimize(handle.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(MsgpackReader_MsgpackCUnpack)->Unit(benchmark::kMillisecond);

}  // namespace
