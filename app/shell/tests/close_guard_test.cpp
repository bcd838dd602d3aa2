#include "app/shell/dialogs/close_guard.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/commands/session_gate.hpp"
#include "app/foundation/tasks/activity_gate.hpp"
#include "app/foundation/tasks/document_tasks.hpp"
#include "app/platform/application_id.hpp"
#include "app/platform/runtime.hpp"
#include "app/shell/tests/scripted_dialogs.hpp"

namespace varnel::shell::dialogs {
namespace {

class RecordingEvents final : public app::EventSink {
 public:
  bool emit(std::string_view event, const json::Value& payload) override {
    std::lock_guard lock(mutex_);
    if (event == platform::kLifecycleEvent) phases_.push_back(payload["phase"].get<std::string>());
    return true;
  }
  std::vector<std::string> phases() {
    std::lock_guard lock(mutex_);
    return phases_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> phases_;
};

class CloseGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_shared<app::AppContext>(events_, nullptr, nullptr);
    guard_ = std::make_unique<CloseGuard>(app_, dialogs_, process_running_work(*app_), [this] { ++destroyed_; });
  }
  void TearDown() override { dialogs_.join(); }

  void publish_runtime() {
    app_->manage(std::make_shared<platform::PlatformRuntime>(platform::desktop::runtime(platform::kApplicationId)));
  }

  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  std::shared_ptr<app::AppContext> app_;
  testing::ScriptedDialogs dialogs_;
  std::unique_ptr<CloseGuard> guard_;
  std::atomic<int> destroyed_{0};
};

TEST_F(CloseGuardTest, BeforeStartupPublishedTheRuntimeTheWindowClosesSilently) {
  EXPECT_EQ(guard_->on_close_requested("main"), CloseGuard::Decision::Proceed);
  EXPECT_TRUE(events_->phases().empty());
}

TEST_F(CloseGuardTest, WithoutRunningWorkTheMainWindowClosesWithTwoPhases) {
  publish_runtime();
  EXPECT_EQ(guard_->on_close_requested("main"), CloseGuard::Decision::Proceed);
  EXPECT_EQ(events_->phases(), (std::vector<std::string>{"termination_requested", "terminating"}));
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(CloseGuardTest, ALeasedCommandAsksOnceAndKeepWorkingReturnsToTheForeground) {
  publish_runtime();
  auto lease = app_->session().enter_current();
  ASSERT_TRUE(lease.has_value());

  EXPECT_EQ(guard_->on_close_requested("main"), CloseGuard::Decision::Prevent);
  ASSERT_TRUE(dialogs_.wait_for_dialogs(1));
  // A second request while the dialog is open only keeps the window.
  EXPECT_EQ(guard_->on_close_requested("main"), CloseGuard::Decision::Prevent);
  EXPECT_EQ(dialogs_.shown().size(), 1u);
  auto dialog = dialogs_.shown()[0];
  EXPECT_EQ(dialog.title, kConfirmTitle);
  EXPECT_EQ(dialog.kind, DialogKind::Warning);
  EXPECT_EQ(dialog.accept_label, "Close varnel");
  EXPECT_EQ(dialog.decline_label, std::optional<std::string>("Keep working"));

  dialogs_.answer_pending(false);
  dialogs_.join();
  EXPECT_FALSE(guard_->confirmation_open());
  EXPECT_EQ(destroyed_.load(), 0);
  EXPECT_EQ(events_->phases(),
            (std::vector<std::string>{"termination_requested", "termination_requested", "foreground"}));

  // Asked again on the next request.
  EXPECT_EQ(guard_->on_close_requested("main"), CloseGuard::Decision::Prevent);
  EXPECT_EQ(dialogs_.shown().size(), 2u);
  dialogs_.answer_pending(true);
  dialogs_.join();
  EXPECT_EQ(destroyed_.load(), 1);
  EXPECT_EQ(events_->phases().back(), "terminating");
}

TEST_F(CloseGuardTest, ARunningDocumentTaskAsksToo) {
  publish_runtime();
  auto task = app_->document_tasks().reserve_document_task("0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(guard_->on_close_requested("main"), CloseGuard::Decision::Prevent);
  ASSERT_TRUE(dialogs_.wait_for_dialogs(1));
  dialogs_.answer_pending(true);
}

TEST_F(CloseGuardTest, AnotherWindowClosesEvenWhileWorkRuns) {
  publish_runtime();
  auto admission = app_->activity_gate().enter_task();
  ASSERT_TRUE(admission.has_value());
  EXPECT_EQ(guard_->on_close_requested("settings"), CloseGuard::Decision::Proceed);
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_EQ(events_->phases(), (std::vector<std::string>{"termination_requested", "terminating"}));
}

}  // namespace
}  // namespace varnel::shell::dialogs
