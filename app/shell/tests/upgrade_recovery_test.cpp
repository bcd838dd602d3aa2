#include "app/shell/dialogs/upgrade_recovery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "app/foundation/logging.hpp"
#include "app/foundation/logging_testing.hpp"
#include "app/shell/tests/scripted_dialogs.hpp"
#include "app/shell/tests/shell_test_support.hpp"

namespace varnel::shell::dialogs {
namespace {

using namespace std::chrono_literals;

// Recovery records as the checkpoint code would report them. Library activation keeps no such
// records in this build, so the dialogs' paths are driven from here.
class RecordedRecovery final : public RecoveryOperations {
 public:
  Expected<std::optional<RecoveryDetails>, std::string> details = std::optional<RecoveryDetails>();
  Expected<void, std::string> restore_result;
  Expected<void, std::string> retry_result;
  std::vector<std::string> calls;
  std::mutex mutex;

  Expected<std::optional<RecoveryDetails>, std::string> recovery_details(const platform::AppPaths&) override {
    record("details");
    return details;
  }
  Expected<void, std::string> restore_checkpoint(const platform::AppPaths&, const std::string& operation_id,
                                                 const StageReporter& report) override {
    record("restore " + operation_id);
    report("Verifying the previous library checkpoint…");
    report("Restoring the previous library…");
    return restore_result;
  }
  Expected<void, std::string> allow_retry(const platform::AppPaths&, const std::string& operation_id) override {
    record("retry " + operation_id);
    return retry_result;
  }
  void record(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
};

class UpgradeRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logging::testing::reset();
    logging::initialize(root_.path());
  }
  void TearDown() override {
    dialogs_->join();
    for (auto& t : workers_) t.join();
    logging::testing::reset();
  }

  std::shared_ptr<const RecoveryEnvironment> environment(std::deque<bool> answers) {
    dialogs_ = std::make_unique<testing::ScriptedDialogs>(std::move(answers));
    auto env = std::make_shared<RecoveryEnvironment>();
    env->dialogs = dialogs_.get();
    env->operations = operations_;
    env->app_data_dir = [this]() -> Expected<std::filesystem::path, std::string> { return root_.path(); };
    env->spawn_blocking = [this](std::function<void()> work) {
      std::lock_guard lock(workers_mutex_);
      workers_.emplace_back(std::move(work));
    };
    env->report_upgrade_progress = [this](const std::string& stage) {
      std::lock_guard lock(workers_mutex_);
      reported_.push_back(stage);
    };
    return env;
  }

  // Runs the flow to its exit and returns the dialog titles in order.
  std::vector<std::string> run(const std::string& stage, std::deque<bool> answers) {
    present_upgrade_recovery(environment(std::move(answers)), stage);
    EXPECT_EQ(dialogs_->wait_for_exit(), kDialogExitStatus);
    return dialogs_->titles();
  }

  static RecoveryDetails details(bool checkpoint, bool restored, bool journal) {
    return RecoveryDetails{"0123456789abcdef0123456789abcdef", checkpoint, restored, journal};
  }

  testing::TempDir root_{"varnel-recovery"};
  std::shared_ptr<RecordedRecovery> operations_ = std::make_shared<RecordedRecovery>();
  std::unique_ptr<testing::ScriptedDialogs> dialogs_;
  std::mutex workers_mutex_;
  std::vector<std::thread> workers_;
  std::vector<std::string> reported_;
};

TEST_F(UpgradeRecoveryTest, WithoutRecordsThePreflightStageCannotOpenAndOtherStagesCouldNotStart) {
  EXPECT_EQ(run("upgrade_preflight", {true}), std::vector<std::string>{"This version cannot open the library"});
  EXPECT_EQ(dialogs_->shown()[0].accept_label, "Close Varnel");
  EXPECT_EQ(dialogs_->visibility_changes(), std::vector<bool>{false});
  dialogs_->join();
  EXPECT_EQ(run("upgrade_candidate", {false}), std::vector<std::string>{"Library update could not start"});
}

TEST_F(UpgradeRecoveryTest, UnreadableRecordsCannotBeVerifiedAndAreLogged) {
  operations_->details = unexpected(std::string("intent.json is not valid JSON"));
  EXPECT_EQ(run("upgrade_commit", {true}), std::vector<std::string>{"Varnel cannot verify the recovery information"});
  ASSERT_TRUE(logging::flush(2s));
  auto events = testing::log_events(root_.path(), "upgrade_recovery_metadata_invalid");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["fields"]["error"], "intent.json is not valid JSON");
}

TEST_F(UpgradeRecoveryTest, APendingJournalComesBeforeEveryOtherDetail) {
  operations_->details = std::optional(details(true, true, true));
  EXPECT_EQ(run("upgrade_commit", {true}), std::vector<std::string>{"Library recovery is not finished"});
}

TEST_F(UpgradeRecoveryTest, ARestoredLibraryOffersTheRetryPromptEvenWithACheckpoint) {
  operations_->details = std::optional(details(true, true, false));
  EXPECT_EQ(run("upgrade_commit", {false}), std::vector<std::string>{"Your library is restored"});
  auto prompt = dialogs_->shown()[0];
  EXPECT_EQ(prompt.kind, DialogKind::Info);
  EXPECT_EQ(prompt.accept_label, "Update on next launch");
  EXPECT_EQ(prompt.decline_label, std::optional<std::string>("Keep restored library"));
  EXPECT_TRUE(operations_->calls.size() == 1);
}

TEST_F(UpgradeRecoveryTest, WithoutACheckpointTheUpdateNeedsAttention) {
  operations_->details = std::optional(details(false, false, false));
  EXPECT_EQ(run("upgrade_database_open", {false}), std::vector<std::string>{"Library update needs attention"});
  EXPECT_EQ(dialogs_->shown()[0].kind, DialogKind::Warning);
  EXPECT_EQ(dialogs_->shown()[0].decline_label, std::optional<std::string>("Close without updating"));
}

TEST_F(UpgradeRecoveryTest, RestoringShowsTheWindowReportsItsStagesAndEndsRestored) {
  operations_->details = std::optional(details(true, false, false));
  auto titles = run("upgrade_commit", {true, true, true, true});
  EXPECT_EQ(titles, (std::vector<std::string>{"Library update stopped", "Choose how to recover your library",
                                              "Restore your library from the backup?", "Your library was restored"}));
  EXPECT_EQ(dialogs_->visibility_changes(), (std::vector<bool>{false, true}));
  EXPECT_EQ(reported_, (std::vector<std::string>{"Verifying the previous library checkpoint…",
                                                 "Restoring the previous library…"}));
  EXPECT_EQ(operations_->calls.back(), "restore 0123456789abcdef0123456789abcdef");
}

TEST_F(UpgradeRecoveryTest, ClosingTheChoiceLeadsToTheRetryPromptAndSchedulesTheUpdate) {
  operations_->details = std::optional(details(true, false, false));
  auto titles = run("upgrade_commit", {true, false, true, true});
  EXPECT_EQ(titles, (std::vector<std::string>{"Library update stopped", "Choose how to recover your library",
                                              "Try the library update again?", "Library update scheduled"}));
  EXPECT_EQ(operations_->calls.back(), "retry 0123456789abcdef0123456789abcdef");
}

TEST_F(UpgradeRecoveryTest, AFailedRetryEndsInTheUnfinishedStepWithItsError) {
  operations_->details = std::optional(details(false, false, false));
  operations_->retry_result = unexpected(std::string("The recovery operation changed. No library was replaced."));
  auto titles = run("upgrade_commit", {true, true});
  EXPECT_EQ(titles, (std::vector<std::string>{"Library update needs attention", "The recovery step did not finish"}));
  ASSERT_TRUE(logging::flush(2s));
  auto events = testing::log_events(root_.path(), "explicit_upgrade_recovery_failed");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["fields"]["error"], "The recovery operation changed. No library was replaced.");
}

TEST_F(UpgradeRecoveryTest, DecliningAChoiceClosesAtOnce) {
  operations_->details = std::optional(details(true, false, false));
  EXPECT_EQ(run("upgrade_commit", {false}), std::vector<std::string>{"Library update stopped"});
  dialogs_->join();
  EXPECT_EQ(run("upgrade_commit", {true, true, false}),
            (std::vector<std::string>{"Library update stopped", "Choose how to recover your library",
                                      "Restore your library from the backup?"}));
}

TEST_F(UpgradeRecoveryTest, ThisBuildRecordsNoIntentSoThereIsNothingToRecover) {
  operations_.reset();
  auto env = environment({true});
  auto build = std::make_shared<BuildRecoveryOperations>();
  auto mutable_env = std::const_pointer_cast<RecoveryEnvironment>(env);
  mutable_env->operations = build;
  present_upgrade_recovery(env, "upgrade_candidate");
  EXPECT_EQ(dialogs_->wait_for_exit(), 78);
  EXPECT_EQ(dialogs_->titles(), std::vector<std::string>{"Library update could not start"});
}

}  // namespace
}  // namespace varnel::shell::dialogs
