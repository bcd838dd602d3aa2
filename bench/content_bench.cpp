// Card content costs at their budgets: validating and writing back canonically a question
// definition of nearly 1,000,000 bytes, and restoring a checked attempt whose checkpoint embeds
// such a question (the restore re-validates the question and re-grades the recorded answer).

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "app/foundation/json.hpp"
#include "study/content/questions/attempt.hpp"
#include "study/content/questions/validated_question.hpp"

namespace {

using namespace varnel;
using namespace varnel::study::cards::questions;

std::string entity_id(int n, char prefix) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%c%031d", prefix, n);
  return buf;
}

// A rich document of `paragraphs` paragraphs, each with a few marked text runs.
json::Value rich_document(int seed, int paragraphs) {
  json::Value content = json::Value::array();
  for (int p = 0; p < paragraphs; ++p) {
    json::Value runs = json::Value::array();
    for (int r = 0; r < 4; ++r) {
      json::Value text = json::Value::object();
      text["type"] = "text";
      text["text"] = "Item " + std::to_string(seed) + " paragraph " + std::to_string(p) + " run " + std::to_string(r) +
                     ": the quick brown fox jumps over the lazy dog.";
      if (r % 2 == 1) text["marks"] = json::Value::array({json::Value({{"type", "bold"}})});
      runs.push_back(std::move(text));
    }
    json::Value paragraph = json::Value::object();
    paragraph["type"] = "paragraph";
    paragraph["content"] = std::move(runs);
    content.push_back(std::move(paragraph));
  }
  json::Value doc = json::Value::object();
  doc["type"] = "doc";
  doc["content"] = std::move(content);
  return doc;
}

// A select-all question of 32 options with rationales, grown until just under 1,000,000 bytes.
json::Value large_definition() {
  int paragraphs = 1;
  json::Value best;
  for (;;) {
    json::Value body = json::Value::object();
    body["kind"] = "select_all";
    body["prompt"] = rich_document(0, paragraphs);
    body["options"] = json::Value::array();
    for (int i = 1; i <= 32; ++i) {
      json::Value option = json::Value::object();
      option["id"] = entity_id(i, 'a');
      option["content"] = rich_document(i, paragraphs);
      option["rationale"] = rich_document(100 + i, 1);
      body["options"].push_back(std::move(option));
    }
    body["correctOptionIds"] = json::Value::array({entity_id(2, 'a'), entity_id(5, 'a')});
    body["explanation"] = rich_document(999, paragraphs);
    json::Value definition = json::Value::object();
    definition["schemaVersion"] = 1;
    definition["question"] = std::move(body);
    if (json::to_compact(definition)->size() > 1000000) return best;
    best = std::move(definition);
    ++paragraphs;
  }
}

const std::string& definition_text() {
  static const std::string text = *json::to_compact(large_definition());
  return text;
}

void BM_ValidateAndCanonicaliseLargeQuestion(benchmark::State& state) {
  const std::string& text = definition_text();
  for (auto _ : state) {
    auto question = ValidatedQuestion::parse(text);
    if (!question) state.SkipWithError(question.error().message.c_str());
    auto canonical = question->to_json();
    benchmark::DoNotOptimize(canonical);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["definition_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ValidateAndCanonicaliseLargeQuestion)->Unit(benchmark::kMillisecond);

std::string checked_checkpoint() {
  auto question = ValidatedQuestion::parse(definition_text());
  const DisplayOrder order = question->display_order("bench");
  auto instance =
      QuestionInstance::capture({entity_id(1, 'b'), entity_id(2, 'b'), entity_id(3, 'b'), 7}, *question, "main", order);
  QuestionAttempt attempt(std::move(*instance));
  SelectAllResponse response;
  for (int i = 1; i <= 32; i += 3) response.selected_option_ids.push_back(entity_id(i, 'a'));
  const LearnerAnswer answer{1, entity_id(1, 'b'), response};
  (void)attempt.save_answer(SaveAnswerRequest{entity_id(1, 'c'), 1, answer});
  (void)attempt.mark_assisted();
  (void)attempt.check_answer(CheckAnswerRequest{entity_id(2, 'c'), 3, answer, 4200}, 1700000000000);
  return *attempt.to_json();
}

void BM_RestoreLargeAttemptCheckpoint(benchmark::State& state) {
  const std::string checkpoint = checked_checkpoint();
  for (auto _ : state) {
    auto attempt = QuestionAttempt::restore(checkpoint);
    if (!attempt) state.SkipWithError(attempt.error().message.c_str());
    benchmark::DoNotOptimize(attempt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * checkpoint.size()));
  state.counters["checkpoint_bytes"] = static_cast<double>(checkpoint.size());
}
BENCHMARK(BM_RestoreLargeAttemptCheckpoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
