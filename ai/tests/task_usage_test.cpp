#include "ai/tasks/task_usage.hpp"

#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "app/foundation/tasks/tests/task_test_support.hpp"

namespace varnel::ai {
namespace {

using tasks::ActivityGate;
using tasks::CurrentDocumentTaskBinding;
using tasks::DocumentTaskProgress;
using tasks::DocumentTaskRegistry;
using tasks::ReservedDocumentTask;
using tasks::TaskGenerationOperation;
using varnel::testing::g_manual_clock_fails;
using varnel::testing::g_manual_now;

class TaskUsageTest : public varnel::testing::ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    reserved_.emplace(registry_.reserve_document_task("doc-a").value());
    binding_.emplace(reserved_->task());
  }
  void TearDown() override {
    binding_.reset();
    reserved_.reset();
    ManualClockTest::TearDown();
  }
  // A copy of the task's accounting.
  TaskAccounting progress() {
    const auto record = registry_.document_task_progress("doc-a").value();
    const TaskAccounting* accounting = accounting_of(record);
    EXPECT_NE(accounting, nullptr);
    return accounting != nullptr ? *accounting : TaskAccounting();
  }
  json::Value record() { return registry_.document_task_progress("doc-a").value().to_json(); }

  ActivityGate gate_;
  DocumentTaskRegistry registry_{gate_, make_task_accounting};
  std::optional<ReservedDocumentTask> reserved_;
  std::optional<CurrentDocumentTaskBinding> binding_;
};

TEST_F(TaskUsageTest, UsageOfOneResponse) {
  struct Case {
    ProviderUsage usage;
    std::uint64_t prompt, completion, reasoning, total, cached, cache_write, reported, unreported;
  };
  const Case cases[] = {
      {{.prompt_tokens = 100, .completion_tokens = 20}, 100, 20, 0, 120, 0, 0, 1, 0},
      {{.prompt_tokens = 100, .completion_tokens = 20, .total_tokens = 500}, 100, 20, 0, 500, 0, 0, 1, 0},
      {{.reasoning_tokens = 7, .cached_prompt_tokens = 3, .cache_write_tokens = 2}, 0, 0, 7, 0, 3, 2, 1, 0},
      {{}, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    reserved_->task().update_progress([](DocumentTaskProgress& p) { p.extension = make_task_accounting(); });
    record_current_request_diagnostics({.stage = "outline", .provider_kind = "openrouter", .model_id = "m",
                                        .request_bytes = 10});
    record_current_usage(c.usage);
    const auto p = progress();
    EXPECT_EQ(p.prompt_tokens, c.prompt);
    EXPECT_EQ(p.completion_tokens, c.completion);
    EXPECT_EQ(p.reasoning_tokens, c.reasoning);
    EXPECT_EQ(p.total_tokens, c.total);
    EXPECT_EQ(p.cached_prompt_tokens, c.cached);
    EXPECT_EQ(p.cache_write_tokens, c.cache_write);
    EXPECT_EQ(p.usage_reported_requests, c.reported);
    EXPECT_EQ(p.usage_unreported_requests, c.unreported);
    // The request is over either way.
    EXPECT_FALSE(p.current_request_started_at.has_value());
    EXPECT_FALSE(p.current_request_stage.has_value());
    EXPECT_FALSE(p.current_request_bytes.has_value());
    EXPECT_EQ(p.provider_kind, "openrouter");
  }
}

TEST_F(TaskUsageTest, SummaryIsCompleteOnlyWhenEveryResponseReported) {
  EXPECT_EQ(current_usage_summary(), (UsageSummary{.reported = false, .total_tokens = 0, .complete = false}));
  record_current_usage({.total_tokens = 40});
  EXPECT_EQ(current_usage_summary(), (UsageSummary{.reported = true, .total_tokens = 40, .complete = true}));
  record_current_usage({});
  EXPECT_EQ(current_usage_summary(), (UsageSummary{.reported = true, .total_tokens = 40, .complete = false}));
}

TEST_F(TaskUsageTest, CountersSaturate) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  record_current_usage({.prompt_tokens = max - 1, .completion_tokens = 5});
  record_current_usage({.prompt_tokens = 5});
  const auto p = progress();
  EXPECT_EQ(p.prompt_tokens, max);
  EXPECT_EQ(p.total_tokens, max);
  EXPECT_EQ(current_usage_summary()->total_tokens, std::numeric_limits<std::int64_t>::max());
}

TEST_F(TaskUsageTest, RetryKinds) {
  for (const char* kind : {"transient_transport", "provider_compatibility", "contract_repair", "contract_repair",
                           "output_compaction", "other"}) {
    record_current_provider_retry(kind);
  }
  const auto p = progress();
  EXPECT_EQ(p.retry_count, 6u);
  EXPECT_EQ(p.transient_retry_count, 1u);
  EXPECT_EQ(p.compatibility_retry_count, 1u);
  EXPECT_EQ(p.contract_repair_retry_count, 2u);
  EXPECT_EQ(p.output_compaction_retry_count, 1u);
}

TEST_F(TaskUsageTest, ActivityStaysStreamingUntilTheNextProviderPhase) {
  g_manual_now = 1'700'000'000'500;
  record_current_provider_activity(false);
  EXPECT_EQ(progress().provider_activity, "responsive");
  EXPECT_FALSE(progress().last_model_activity_at.has_value());
  record_current_provider_activity(true);
  g_manual_now = 1'700'000'000'900;
  record_current_provider_activity(false);
  auto p = progress();
  EXPECT_EQ(p.provider_activity, "streaming");
  EXPECT_EQ(p.last_provider_activity_at, 1'700'000'000'900);
  EXPECT_EQ(p.last_model_activity_at, 1'700'000'000'500);

  tasks::set_current_task_phase_range("generating");
  EXPECT_EQ(progress().provider_activity, "connecting");
  g_manual_clock_fails = true;
  record_current_provider_activity(false);
  EXPECT_EQ(progress().last_provider_activity_at, 0);
}

TEST_F(TaskUsageTest, TextsAreCutToTheirLimits) {
  set_current_reasoning_context("k" + std::string(50, 'k'), std::string(200, 'm'), "extra-high-effort-xx", "high");
  auto p = progress();
  EXPECT_EQ(p.provider_kind->size(), 40u);
  EXPECT_EQ(*p.model_id, std::string(160, 'm'));
  EXPECT_EQ(*p.requested_reasoning_effort, "extra-high-effor");
  EXPECT_EQ(current_reasoning_effort(), "high");

  record_current_request_diagnostics({.stage = std::string(90, 's'),
                                      .provider_kind = "ollama",
                                      .model_id = "llama3",
                                      .request_bytes = 1,
                                      .text_bytes = 2,
                                      .image_count = 3,
                                      .evidence_bytes = 4,
                                      .max_output_tokens = 5});
  record_current_provider_request();
  p = progress();
  EXPECT_EQ(p.current_request_stage->size(), 80u);
  EXPECT_EQ(p.current_request_started_at, g_manual_now.load());
  EXPECT_EQ(p.current_request_image_count, 3u);
  EXPECT_EQ(p.current_request_max_output_tokens, 5u);
  EXPECT_EQ(p.provider_request_count, 1u);
}

TEST_F(TaskUsageTest, OutsideATaskNothingIsRecorded) {
  const auto before = record();
  bool began = false;
  std::thread([&] {
    record_current_provider_request();
    record_current_provider_retry("contract_repair");
    record_current_usage({.prompt_tokens = 5});
    record_current_provider_activity(true);
    set_current_reasoning_context("a", "b", "c", "d");
    EXPECT_FALSE(current_usage_summary().has_value());
    EXPECT_FALSE(current_reasoning_effort().has_value());
    auto operation = current_generation_operation([&](std::string_view) -> Result<std::shared_ptr<TaskGenerationOperation>> {
      began = true;
      return fail("unexpected", "");
    });
    ASSERT_TRUE(operation.has_value());
    EXPECT_FALSE(operation->has_value());
  }).join();
  EXPECT_FALSE(began);
  EXPECT_EQ(record(), before);
}

TEST_F(TaskUsageTest, TheRecordCarriesTheAccountingAfterTheTasksOwnKeys) {
  EXPECT_EQ(json::to_compact(record()).value(),
            R"({"startedAt":1700000000000,"phase":"preparing","phaseStartedAt":1700000000000,)"
            R"("currentWindow":null,"currentWindowEnd":null,"completedWindows":0,"totalWindows":0,)"
            R"("currentPageStart":null,"currentPageEnd":null,"currentPartition":null,"providerKind":null,)"
            R"("modelId":null,"requestedReasoningEffort":null,"reasoningEffort":"none",)"
            R"("currentRequestStartedAt":null,"currentRequestStage":null,"currentRequestBytes":null,)"
            R"("currentRequestTextBytes":null,"currentRequestImageCount":null,"currentRequestEvidenceBytes":null,)"
            R"("currentRequestMaxOutputTokens":null,"providerRequestCount":0,"retryCount":0,)"
            R"("transientRetryCount":0,"compatibilityRetryCount":0,"contractRepairRetryCount":0,)"
            R"("outputCompactionRetryCount":0,"promptTokens":0,"completionTokens":0,"reasoningTokens":0,)"
            R"("totalTokens":0,"cachedPromptTokens":0,"cacheWriteTokens":0,"usageReportedRequests":0,)"
            R"("usageUnreportedRequests":0,"providerActivity":"preparing","lastProviderActivityAt":null,)"
            R"("lastModelActivityAt":null})");

  // The interface's reply record writes the same, also once the accounting has moved.
  record_current_usage({.prompt_tokens = 5, .completion_tokens = 2});
  set_current_reasoning_context("ollama", "llama3", "high", "medium");
  const auto progress = registry_.document_task_progress("doc-a").value();
  EXPECT_EQ(json::encode(progress_record(progress)), progress.to_json());
  EXPECT_EQ(json::encode(progress_record(progress))["totalTokens"], 7);
}

TEST_F(TaskUsageTest, ProviderPhasesRestartTheProviderActivity) {
  const auto mark_streaming = [&] {
    reserved_->task().update_progress([](DocumentTaskProgress& p) {
      auto* accounting = dynamic_cast<TaskAccounting*>(p.extension.get());
      accounting->provider_activity = "streaming";
      accounting->last_provider_activity_at = 5;
      accounting->last_model_activity_at = 6;
    });
  };
  struct Case {
    std::string phase;
    bool restarts;
  };
  for (const Case& c : {Case{"outline", true}, Case{"curating", true}, Case{"generating", true},
                        Case{"reading", false}, Case{"Generating", false}}) {
    mark_streaming();
    tasks::set_current_task_phase_range(c.phase);
    const auto accounting = progress();
    EXPECT_EQ(accounting.provider_activity, c.restarts ? "connecting" : "streaming") << c.phase;
    EXPECT_EQ(accounting.last_provider_activity_at.has_value(), !c.restarts) << c.phase;
    EXPECT_EQ(accounting.last_model_activity_at.has_value(), !c.restarts) << c.phase;
  }
}

TEST(TaskUsageWithoutAccounting, ARegistryWithoutItRecordsNothing) {
  ActivityGate gate;
  DocumentTaskRegistry registry(gate);
  auto reserved = registry.reserve_document_task("doc-a");
  ASSERT_TRUE(reserved.has_value());
  CurrentDocumentTaskBinding binding(reserved->task());
  record_current_provider_request();
  record_current_usage({.prompt_tokens = 5});
  EXPECT_FALSE(current_usage_summary().has_value());
  EXPECT_FALSE(current_reasoning_effort().has_value());
  EXPECT_EQ(accounting_of(*registry.document_task_progress("doc-a")), nullptr);
}

class CountingOperation final : public TaskGenerationOperation {
 public:
  void finish(const Result<void>& outcome) override { outcomes.push_back(outcome ? "complete" : outcome.error().code); }
  std::vector<std::string> outcomes;
};

TEST_F(TaskUsageTest, TheGenerationOperationBeginsOnceAndARefusalIsRetried) {
  int attempts = 0;
  auto operation = std::make_shared<CountingOperation>();
  const BeginGenerationOperation begin = [&](std::string_view document_id)
      -> Result<std::shared_ptr<TaskGenerationOperation>> {
    EXPECT_EQ(document_id, "doc-a");
    if (++attempts == 1) return fail("database_error", "The local database operation failed.");
    return std::shared_ptr<TaskGenerationOperation>(operation);
  };
  auto first = current_generation_operation(begin);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().code, "database_error");
  auto second = current_generation_operation(begin);
  auto third = current_generation_operation(begin);
  ASSERT_TRUE(second.has_value() && second->has_value());
  EXPECT_EQ(second->value(), operation);
  EXPECT_EQ(third->value(), operation);
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace varnel::ai
