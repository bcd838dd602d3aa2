// Autosaving a 4 MiB editor draft, beside its reference: a raw SQLite update of the draft row with
// the same payload bytes in its own immediate transaction on the same connection. The autosave
// adds the payload rules, the canonical text, its fingerprint and the revision check.

#include <benchmark/benchmark.h>
#include <string>

#include "bench/fresh_library.hpp"
#include "library/database/database.hpp"
#include "library/database/sqlite.hpp"
#include "study/drafts/editor_drafts.hpp"

namespace {

using varnel::library::Database;
using varnel::library::sqlite::Connection;
namespace drafts = varnel::study::drafts;

// Five text fields under the per-field limit, 4 MiB of compact JSON in all; `variant` changes
// one character so that every save stores a new payload.
varnel::json::Value payload(std::size_t variant) {
  const std::size_t letters = drafts::kMaxPayloadBytes - 41;
  varnel::json::Value value = varnel::json::Value::object();
  for (int i = 0; i < 5; ++i) {
    std::string text(letters / 5 + (i == 0 ? letters % 5 : 0), 'a');
    if (i == 0) text[0] = static_cast<char>('a' + variant % 26);
    value["s" + std::to_string(i)] = std::move(text);
  }
  return value;
}

struct Library : varnel::bench::FreshLibrary {
  std::string draft_id;
  std::int64_t revision = 1;

  Library() {
    drafts::OpenEditorDraftInput input;
    input.operation_id = std::string(32, 'b');
    input.draft_kind = drafts::EditorDraftKind::kBulkCards;
    input.initial_payload = payload(0);
    auto draft = drafts::open_editor_draft(*db, input);
    if (!draft) throw std::runtime_error(draft.error().message);
    draft_id = draft->id;
  }
};

Library& library() {
  static Library instance;
  return instance;
}

void BM_AutosaveFourMiBDraft(benchmark::State& state) {
  auto& lib = library();
  std::size_t variant = 1;
  for (auto _ : state) {
    state.PauseTiming();
    drafts::SaveEditorDraftInput input{lib.draft_id, lib.revision, 1, payload(variant++), {}};
    state.ResumeTiming();
    auto saved = drafts::save_editor_draft(*lib.db, std::move(input));
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      break;
    }
    lib.revision = saved->revision;
  }
}
BENCHMARK(BM_AutosaveFourMiBDraft)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true);

// Reference: the same bytes written into the row, nothing else.
void BM_RawUpdateFourMiBPayload(benchmark::State& state) {
  auto& lib = library();
  std::size_t variant = 1;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string text = varnel::json::to_compact(payload(variant++)).value();
    state.ResumeTiming();
    auto done = lib.db->with_connection([&](Connection& c) -> varnel::Result<void> {
      VARNEL_TRY(c.execute("BEGIN IMMEDIATE"));
      VARNEL_TRY(c.execute("UPDATE editor_drafts SET payload_json = ?1 WHERE id = ?2", text, lib.draft_id));
      VARNEL_TRY(c.execute("COMMIT"));
      return {};
    });
    if (!done) {
      state.SkipWithError(done.error().message.c_str());
      break;
    }
  }
}
BENCHMARK(BM_RawUpdateFourMiBPayload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
