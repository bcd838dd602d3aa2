#include "app/foundation/tasks/document_tasks.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "app/foundation/tasks/tests/task_test_support.hpp"

namespace varnel::tasks {
namespace {

using varnel::testing::g_manual_clock_fails;
using varnel::testing::g_manual_now;

// Records how the registry finished it; the AI runtime's operation stands behind this interface.
class RecordedOperation final : public TaskGenerationOperation {
 public:
  void finish(const Result<void>& outcome) override {
    ++finished;
    failed_with = outcome ? std::string() : outcome.error().code;
  }
  int finished = 0;
  std::string failed_with;
};

class DocumentTasksTest : public varnel::testing::ManualClockTest {
 protected:
  ActivityGate gate_;
  DocumentTaskRegistry registry_{gate_};
};

TEST_F(DocumentTasksTest, OneTaskPerDocument) {
  auto first = registry_.reserve_document_task("doc-a");
  ASSERT_TRUE(first.has_value());
  auto second = registry_.reserve_document_task("doc-a");
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), CommandError("document_generation_already_running",
                                         "Flashcard generation is already running for this PDF."));
  EXPECT_FALSE(first->task().signal().is_canceled());
  EXPECT_TRUE(registry_.is_document_task_active("doc-a"));

  auto other = registry_.reserve_document_task("doc-b");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(registry_.active_document_task_count(), 2u);
  EXPECT_TRUE(registry_.has_active_document_tasks());
}

TEST_F(DocumentTasksTest, AFinishedTaskFreesItsDocument) {
  auto result = run_reserved_document_task(registry_.reserve_document_task("doc-a").value(), [&]() -> Result<int> {
    EXPECT_TRUE(registry_.is_document_task_active("doc-a"));
    return 7;
  });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 7);
  EXPECT_FALSE(registry_.is_document_task_active("doc-a"));
  EXPECT_FALSE(registry_.document_task_progress("doc-a").has_value());
  EXPECT_TRUE(registry_.reserve_document_task("doc-a").has_value());
}

TEST_F(DocumentTasksTest, CancellationWakesTheWaitingTask) {
  EXPECT_EQ(registry_.cancel_document_task("doc-a").error(),
            CommandError("document_generation_not_running",
                         "There is no active flashcard-generation request for this PDF."));

  auto reserved = registry_.reserve_document_task("doc-a");
  ASSERT_TRUE(reserved.has_value());
  std::atomic<bool> waiting{false};
  std::atomic<bool> saw_cancel{false};
  std::atomic<bool> may_return{false};
  std::thread worker([&, reserved = std::move(*reserved)]() mutable {
    (void)run_reserved_document_task(std::move(reserved), [&]() -> Result<void> {
      waiting = true;
      current_signal()->wait();
      saw_cancel = true;
      // The task stays registered until its work returns; hold it there so that the second
      // cancellation below meets a running task, not a finished one.
      while (!may_return) std::this_thread::yield();
      return fail("document_generation_canceled", "The task was canceled.");
    });
  });
  while (!waiting) std::this_thread::yield();
  EXPECT_FALSE(registry_.is_document_task_canceled("doc-a"));
  ASSERT_TRUE(registry_.cancel_document_task("doc-a").has_value());
  while (!saw_cancel) std::this_thread::yield();
  EXPECT_TRUE(registry_.cancel_document_task("doc-a").has_value()) << "cancelling twice is harmless";
  may_return = true;
  worker.join();
  EXPECT_TRUE(saw_cancel);
  EXPECT_FALSE(registry_.is_document_task_active("doc-a"));
}

TEST_F(DocumentTasksTest, ACanceledTaskStaysActiveUntilItsWorkReturns) {
  auto reserved = registry_.reserve_document_task("doc-a");
  ASSERT_TRUE(reserved.has_value());
  ASSERT_TRUE(registry_.cancel_document_task("doc-a").has_value());
  EXPECT_TRUE(registry_.is_document_task_canceled("doc-a"));
  EXPECT_TRUE(registry_.is_document_task_active("doc-a"));
  EXPECT_TRUE(reserved->task().signal().wait_for(std::chrono::seconds(0)));
}

TEST_F(DocumentTasksTest, TheWorksOutcomeFinishesTheGenerationOperation) {
  auto operation = std::make_shared<RecordedOperation>();
  auto result = run_reserved_document_task(registry_.reserve_document_task("doc-a").value(), [&]() -> Result<std::string> {
    auto slot = current_document_task()->generation_slot();
    slot->operation = operation;
    return fail("provider_timeout", "The provider did not answer in time.");
  });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "provider_timeout");
  EXPECT_EQ(operation->finished, 1);
  EXPECT_EQ(operation->failed_with, "provider_timeout");
  EXPECT_FALSE(registry_.is_document_task_active("doc-a"));
}

TEST_F(DocumentTasksTest, AnEscapedExceptionStillReleasesTheTask) {
  auto operation = std::make_shared<RecordedOperation>();
  EXPECT_THROW((void)run_reserved_document_task(registry_.reserve_document_task("doc-a").value(),
                                                [&]() -> Result<void> {
                                                  current_document_task()->generation_slot()->operation = operation;
                                                  throw std::runtime_error("bug");
                                                }),
               std::runtime_error);
  EXPECT_FALSE(registry_.is_document_task_active("doc-a"));
  EXPECT_EQ(operation->finished, 0) << "an abandoned operation is left to its owner";
  EXPECT_FALSE(current_document_task().has_value());
  EXPECT_TRUE(gate_.enter_maintenance().has_value());
}

TEST_F(DocumentTasksTest, TheGateRefusesMaintenanceWhileATaskRunsAndTheReverse) {
  {
    auto reserved = registry_.reserve_document_task("doc-a");
    ASSERT_TRUE(reserved.has_value());
    auto backup = gate_.enter_maintenance();
    ASSERT_FALSE(backup.has_value());
    EXPECT_EQ(backup.error().code, "learning_maintenance_busy");
  }
  auto restore = gate_.enter_maintenance();
  ASSERT_TRUE(restore.has_value());
  auto refused = registry_.reserve_document_task("doc-a");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "learning_maintenance_busy");
  EXPECT_FALSE(registry_.is_document_task_active("doc-a"));
}

TEST_F(DocumentTasksTest, RunDocumentTaskNeverStartsRefusedWork) {
  auto restore = gate_.enter_maintenance();
  ASSERT_TRUE(restore.has_value());
  bool started = false;
  auto result = run_document_task(registry_, "doc-a", [&]() -> Result<int> {
    started = true;
    return 1;
  });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "learning_maintenance_busy");
  EXPECT_FALSE(started);
  restore->release();

  auto ran = run_document_task(registry_, "doc-a", [&]() -> Result<int> {
    EXPECT_TRUE(registry_.is_document_task_active("doc-a"));
    EXPECT_TRUE(registry_.has_active_document_tasks());
    EXPECT_EQ(registry_.active_document_task_count(), 1u);
    return 2;
  });
  EXPECT_EQ(ran.value(), 2);
  EXPECT_FALSE(registry_.has_active_document_tasks());
}

TEST_F(DocumentTasksTest, AClockFailureRefusesTheReservationAndReturnsTheAdmission) {
  g_manual_clock_fails = true;
  auto refused = registry_.reserve_document_task("doc-a");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), CommandError("invalid_system_clock", "The system clock is set before 1970-01-01."));
  EXPECT_FALSE(registry_.is_document_task_active("doc-a"));
  EXPECT_TRUE(gate_.enter_maintenance().has_value());
}

// An extension as another area keeps one: it hears the phases and writes its keys last.
struct HeardPhases final : TaskProgressExtension {
  std::vector<std::string> phases;
  std::unique_ptr<TaskProgressExtension> clone() const override { return std::make_unique<HeardPhases>(*this); }
  void phase_reported(std::string_view phase) override { phases.emplace_back(phase); }
  void write_json(json::Value& record) const override { record["heardPhases"] = phases; }
};

TEST_F(DocumentTasksTest, ProgressStartsWithEveryKeyInOrder) {
  auto reserved = registry_.reserve_document_task("doc-a");
  ASSERT_TRUE(reserved.has_value());
  const auto progress = registry_.document_task_progress("doc-a");
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(json::to_compact(progress->to_json()).value(),
            R"({"startedAt":1700000000000,"phase":"preparing","phaseStartedAt":1700000000000,)"
            R"("currentWindow":null,"currentWindowEnd":null,"completedWindows":0,"totalWindows":0,)"
            R"("currentPageStart":null,"currentPageEnd":null,"currentPartition":null})");
}

TEST_F(DocumentTasksTest, TheExtensionHearsEveryPhaseAndWritesItsKeysLast) {
  DocumentTaskRegistry registry(gate_, [] { return std::make_unique<HeardPhases>(); });
  auto reserved = registry.reserve_document_task("doc-a");
  ASSERT_TRUE(reserved.has_value());
  CurrentDocumentTaskBinding binding(reserved->task());
  for (const char* phase : {"outline", "outline", "reading"}) set_current_task_phase_range(phase);

  auto progress = registry.document_task_progress("doc-a").value();
  const json::Value record = progress.to_json();
  EXPECT_EQ(record["heardPhases"], json::Value({"outline", "outline", "reading"}));
  EXPECT_EQ(std::prev(record.end()).key(), "heardPhases");
  // A copy of the progress owns a copy of the extension.
  auto copy = progress;
  dynamic_cast<HeardPhases&>(*copy.extension).phases.clear();
  EXPECT_EQ(progress.to_json()["heardPhases"].size(), 3u);
  EXPECT_FALSE(copy == progress);
}

TEST_F(DocumentTasksTest, PhasesAndRanges) {
  auto reserved = registry_.reserve_document_task("doc-a");
  ASSERT_TRUE(reserved.has_value());
  CurrentDocumentTaskBinding binding(reserved->task());

  g_manual_now = 1'700'000'001'000;
  const std::string long_phase(100, 'p');
  set_current_task_phase_range(long_phase, PhaseRange{.current_window = 2,
                                                      .current_window_end = 3,
                                                      .completed_windows = 1,
                                                      .total_windows = 9,
                                                      .current_page_start = -1,
                                                      .current_page_end = 4,
                                                      .current_partition = 0});
  auto progress = registry_.document_task_progress("doc-a").value();
  EXPECT_EQ(progress.phase, std::string(80, 'p'));
  EXPECT_EQ(progress.phase_started_at, 1'700'000'001'000);
  EXPECT_EQ(progress.current_window, 2u);
  EXPECT_EQ(progress.current_window_end, 3u);
  EXPECT_EQ(progress.completed_windows, 1u);
  EXPECT_EQ(progress.total_windows, 9u);
  EXPECT_EQ(progress.current_page_start, -1);
  EXPECT_EQ(progress.current_page_end, 4);
  EXPECT_EQ(progress.current_partition, 0u);

  // The same phase again keeps its start; absent values are stored as absent.
  g_manual_now = 1'700'000'002'000;
  set_current_task_phase_range(long_phase, PhaseRange{.completed_windows = 2, .total_windows = 9});
  progress = registry_.document_task_progress("doc-a").value();
  EXPECT_EQ(progress.phase_started_at, 1'700'000'001'000);
  EXPECT_FALSE(progress.current_window.has_value());
  EXPECT_FALSE(progress.current_page_start.has_value());
  EXPECT_EQ(progress.completed_windows, 2u);

  // A phase change with a failing clock keeps the old start time.
  g_manual_clock_fails = true;
  set_current_task_phase_range("reading");
  progress = registry_.document_task_progress("doc-a").value();
  EXPECT_EQ(progress.phase, "reading");
  EXPECT_EQ(progress.phase_started_at, 1'700'000'001'000);
}

TEST_F(DocumentTasksTest, OnlyCodeInsideTheTaskSeesIt) {
  set_current_task_phase_range("outline");  // outside any task: nothing happens
  EXPECT_FALSE(current_signal().has_value());
  EXPECT_EQ(active_document_task_count(), 0u);

  auto reserved = registry_.reserve_document_task("doc-a");
  ASSERT_TRUE(reserved.has_value());
  const auto before = registry_.document_task_progress("doc-a");
  set_current_task_phase_range("outline");
  EXPECT_EQ(registry_.document_task_progress("doc-a"), before);

  CurrentDocumentTaskBinding binding(reserved->task());
  EXPECT_EQ(current_signal(), reserved->task().signal());
  EXPECT_EQ(active_document_task_count(), 1u);
  bool seen_elsewhere = true;
  std::thread([&] { seen_elsewhere = current_document_task().has_value(); }).join();
  EXPECT_FALSE(seen_elsewhere);
  {
    auto inner = registry_.reserve_document_task("doc-b");
    ASSERT_TRUE(inner.has_value());
    CurrentDocumentTaskBinding nested(inner->task());
    EXPECT_EQ(current_document_task()->document_id(), "doc-b");
  }
  EXPECT_EQ(current_document_task()->document_id(), "doc-a");
}

TEST_F(DocumentTasksTest, ABrokenRegistryAnswersConservatively) {
  std::optional<ReservedDocumentTask> reserved;
  reserved.emplace(registry_.reserve_document_task("doc-a").value());
  const CancellationSignal signal = reserved->task().signal();
  registry_.poison();

  const CommandError unavailable("document_task_registry_unavailable",
                                 "The document task registry is unavailable. Restart varnel and try again.");
  EXPECT_EQ(registry_.reserve_document_task("doc-b").error(), unavailable);
  EXPECT_EQ(registry_.cancel_document_task("doc-a").error(), unavailable);
  EXPECT_FALSE(registry_.is_document_task_active("doc-a"));
  EXPECT_FALSE(registry_.is_document_task_canceled("doc-a"));
  EXPECT_FALSE(registry_.has_active_document_tasks());
  EXPECT_EQ(registry_.active_document_task_count(), 1u);
  EXPECT_FALSE(registry_.document_task_progress("doc-a").has_value());

  // Releasing still cancels the task and returns its admission.
  reserved.reset();
  EXPECT_TRUE(signal.is_canceled());
  EXPECT_TRUE(gate_.enter_maintenance().has_value());
}

}  // namespace
}  // namespace varnel::tasks
