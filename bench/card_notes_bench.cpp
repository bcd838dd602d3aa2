// Saving a card note into a deck of 50,000 notes, beside its reference: a raw SQLite insert of
// the same note row (the same bytes) in its own immediate transaction on the same connection.
// Each sample is one save; the median aggregate is its p50.
// The save adds what a note needs beyond the row: validation, the duplicate check, its card and
// schedule, and the reload of the saved note.

#include <benchmark/benchmark.h>
#include <string>

#include "bench/fresh_library.hpp"
#include "library/database/database.hpp"
#include "library/database/sqlite.hpp"
#include "study/cards/card_notes.hpp"
#include "study/cards/duplicates.hpp"

namespace {

using varnel::library::Database;
using varnel::library::sqlite::Connection;
namespace cards = varnel::study::cards;

constexpr int kDeckNotes = 50'000;
// One save per repetition, so that the "median" aggregate is the p50 of single saves.
constexpr int kSamples = 301;
const std::string kDeck = std::string(31, '0') + "d";

std::string hex_id(std::int64_t prefix, std::int64_t n) {
  char out[33];
  std::snprintf(out, sizeof out, "%08llx%024llx", static_cast<unsigned long long>(prefix), static_cast<unsigned long long>(n));
  return out;
}

struct Library : varnel::bench::FreshLibrary {
  Library() {
    auto seeded = db->with_connection([](Connection& c) -> varnel::Result<void> {
      VARNEL_TRY(c.execute("BEGIN IMMEDIATE"));
      VARNEL_TRY(c.execute("INSERT INTO decks (id, name, created_at, updated_at) VALUES (?1, 'Deck', 0, 0)", kDeck));
      for (int i = 0; i < kDeckNotes; ++i) {
        const std::string id = hex_id(1, i);
        const std::string front = "Question number " + std::to_string(i);
        const std::string back = "Answer number " + std::to_string(i);
        const auto [q, a] = cards::normalized_pair(front, back);
        VARNEL_TRY(c.execute(
            "INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, duplicate_hash, created_at, "
            "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
            id, kDeck, "{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"" + front + "\"}]}]}",
            "{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"" + back + "\"}]}]}",
            front, back, cards::duplicate_hash(q, a), i));
        VARNEL_TRY(c.execute("INSERT INTO cards (id, note_id, deck_id, created_at, updated_at) VALUES (?1, ?1, ?2, ?3, ?3)",
                             id, kDeck, i));
      }
      VARNEL_TRY(c.execute("COMMIT"));
      return {};
    });
    if (!seeded) throw std::runtime_error(seeded.error().message);
  }
};

Library& library() {
  static Library instance;
  return instance;
}

varnel::json::Value side(const std::string& text) {
  return {{"type", "doc"},
          {"content", varnel::json::Value::array({{{"type", "paragraph"},
                                                   {"content", varnel::json::Value::array({{{"type", "text"}, {"text", text}}})}}})}};
}

void BM_CreateCardNoteIn50kDeck(benchmark::State& state) {
  auto& lib = library();
  static std::int64_t n = 0;  // every save is a new card, across repetitions
  for (auto _ : state) {
    cards::CreateBasicNoteInput input;
    input.deck_id = kDeck;
    input.front_doc = side("Bench question " + std::to_string(n));
    input.back_doc = side("Bench answer " + std::to_string(n));
    input.tags = {"Bench"};
    ++n;
    auto saved = cards::create_card_note(*lib.db, cards::CreateCardNoteInput(std::move(input)));
    if (!saved) state.SkipWithError(saved.error().message.c_str());
  }
}
BENCHMARK(BM_CreateCardNoteIn50kDeck)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kSamples)->ReportAggregatesOnly(true);

// Reference: the note row alone, the same bytes, in its own immediate transaction.
void BM_RawNoteInsertIn50kDeck(benchmark::State& state) {
  auto& lib = library();
  static std::int64_t n = 0;
  for (auto _ : state) {
    const std::string front = "Raw question " + std::to_string(n);
    const std::string back = "Raw answer " + std::to_string(n);
    const std::string id = hex_id(2, n++);
    auto done = lib.db->with_connection([&](Connection& c) -> varnel::Result<void> {
      VARNEL_TRY(c.execute("BEGIN IMMEDIATE"));
      VARNEL_TRY(c.execute(
          "INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, duplicate_hash, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 0)",
          id, kDeck, varnel::json::to_compact(side(front)).value(), varnel::json::to_compact(side(back)).value(), front,
          back, std::string(16, '0')));
      VARNEL_TRY(c.execute("COMMIT"));
      return {};
    });
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
}
BENCHMARK(BM_RawNoteInsertIn50kDeck)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kSamples)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
