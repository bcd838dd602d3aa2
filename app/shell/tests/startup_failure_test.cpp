#include "app/shell/dialogs/startup_failure.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/foundation/json.hpp"
#include "app/foundation/logging.hpp"
#include "app/foundation/logging_testing.hpp"
#include "app/shell/tests/scripted_dialogs.hpp"
#include "app/shell/tests/shell_test_support.hpp"

namespace varnel::shell::dialogs {
namespace {

using namespace std::chrono_literals;

class StartupFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logging::testing::reset();
    logging::initialize(root_.path());
    env_.dialogs = &dialogs_;
    env_.app_data_dir = [this] { return data_dir_; };
    env_.write_stderr = [this](const std::string& line) { stderr_.push_back(line); };
    env_.present_upgrade_recovery = [this](const std::string& stage) { recovery_stages_.push_back(stage); };
  }
  void TearDown() override {
    dialogs_.join();
    logging::testing::reset();
  }

  // The events of the diagnostic log with this code.
  std::vector<json::Value> logged(std::string_view code) {
    EXPECT_TRUE(logging::flush(2s));
    return testing::log_events(root_.path(), code);
  }

  testing::TempDir root_{"varnel-startup-failure"};
  testing::ScriptedDialogs dialogs_{{true}};
  FailureEnvironment env_;
  std::optional<std::filesystem::path> data_dir_;
  std::vector<std::string> stderr_;
  std::vector<std::string> recovery_stages_;
};

TEST(ParseFailureTest, ReadsTheStageUpToTheFirstColon) {
  EXPECT_EQ(parse_failure("VARNEL_STARTUP_STAGE:library_lock:VARNEL_LIBRARY_IN_USE: held"),
            (ParsedFailure{"library_lock", "VARNEL_LIBRARY_IN_USE: held"}));
  EXPECT_EQ(parse_failure("VARNEL_STARTUP_STAGE:no_colon_here"),
            (ParsedFailure{std::nullopt, "VARNEL_STARTUP_STAGE:no_colon_here"}));
  EXPECT_EQ(parse_failure("The Linux main-window configuration is missing."),
            (ParsedFailure{std::nullopt, "The Linux main-window configuration is missing."}));
  EXPECT_EQ(parse_failure("VARNEL_STARTUP_STAGE::empty stage"), (ParsedFailure{"", "empty stage"}));
}

struct VariantCase {
  std::string text;
  std::string title;
  DialogKind kind;
  std::string code;
  std::string reason;
  json::Value stage;
};

class StartupFailureVariants : public StartupFailureTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(StartupFailureVariants, ShowsOneDialogLogsOneEventAndExitsWith78) {
  const VariantCase& c = GetParam();
  present_startup_failure(env_, c.text);

  ASSERT_EQ(dialogs_.wait_for_exit(), kDialogExitStatus);
  auto shown = dialogs_.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, c.title);
  EXPECT_EQ(shown[0].kind, c.kind);
  EXPECT_EQ(shown[0].accept_label, "OK");
  EXPECT_FALSE(shown[0].decline_label.has_value());
  EXPECT_EQ(dialogs_.visibility_changes(), std::vector<bool>{false});
  EXPECT_TRUE(recovery_stages_.empty());

  auto events = logged(c.code);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["target"], "varnel.app.startup");
  EXPECT_EQ(events[0]["fields"]["reasonCode"], c.reason);
  EXPECT_EQ(events[0]["fields"]["startupStage"], c.stage);
  ASSERT_EQ(stderr_.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, StartupFailureVariants,
    ::testing::Values(
        VariantCase{"VARNEL_STARTUP_STAGE:library_lock:VARNEL_LIBRARY_IN_USE: another process", "This library is already open",
                    DialogKind::Error, "application_startup_blocked", "library_already_open", "library_lock"},
        VariantCase{"VARNEL_STARTUP_STAGE:upgrade_preflight:PRE_PUBLIC_DATABASE_REQUIRES_RESET: v26",
                    "Pre-public data needs manual recovery", DialogKind::Warning, "application_startup_blocked",
                    "pre_public_database_requires_manual_recovery", "upgrade_preflight"},
        VariantCase{"The Linux main-window configuration is missing.", "varnel could not start", DialogKind::Error,
                    "application_startup_failed", "native_startup_failed", nullptr},
        VariantCase{"VARNEL_STARTUP_STAGE:no second colon", "varnel could not start", DialogKind::Error,
                    "application_startup_failed", "native_startup_failed", nullptr}));

TEST_F(StartupFailureTest, LibraryInUseWritesTheWholeTextToStandardError) {
  const std::string text = "VARNEL_STARTUP_STAGE:library_lock:VARNEL_LIBRARY_IN_USE: held";
  present_startup_failure(env_, text);
  ASSERT_EQ(dialogs_.wait_for_exit(), 78);
  EXPECT_EQ(stderr_, std::vector<std::string>{"varnel startup blocked: " + text + "\n"});
  EXPECT_EQ(dialogs_.shown()[0].body,
            "Another Varnel process owns this library. Close that instance before reopening it. The library and any "
            "pending restore were left unchanged. Do not delete the ownership lock file.");
}

TEST_F(StartupFailureTest, PrePublicNamesTheDataDirectoryAndWritesItsFixedLine) {
  data_dir_ = "/home/learner/.local/share/app.varnel.Varnel";
  present_startup_failure(env_, "VARNEL_STARTUP_STAGE:upgrade_preflight:PRE_PUBLIC_DATABASE_REQUIRES_RESET");
  ASSERT_EQ(dialogs_.wait_for_exit(), 78);
  const std::string body = dialogs_.shown()[0].body;
  EXPECT_NE(body.find("bash ./scripts/transition-pre-public-data.sh --data-dir \"/home/learner/.local/share/"
                      "app.varnel.Varnel\" --confirm\n"),
            std::string::npos);
  EXPECT_NE(body.find("\n\n--source-backup \"<timestamped pre-public backup directory>\"\n\n"), std::string::npos);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 14);
  EXPECT_EQ(stderr_, std::vector<std::string>{"varnel startup blocked: pre-public data requires manual recovery; the "
                                              "database was left unchanged.\n"});
  EXPECT_NE(pre_public_body(std::nullopt).find("--data-dir \"<application data directory>\""), std::string::npos);
}

TEST_F(StartupFailureTest, UpgradeStagesGoToTheRecoveryDialogsWithoutADialogHere) {
  const std::string text = "VARNEL_STARTUP_STAGE:upgrade_commit:the commit failed";
  present_startup_failure(env_, text);
  EXPECT_EQ(recovery_stages_, std::vector<std::string>{"upgrade_commit"});
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_EQ(stderr_, std::vector<std::string>{"Varnel library update blocked: " + text + "\n"});
  auto events = logged("library_upgrade_blocked");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["target"], "varnel.library.upgrade");
  EXPECT_EQ(events[0]["fields"]["startupStage"], "upgrade_commit");
}

TEST_F(StartupFailureTest, ClosingTheDialogAnyWayExitsAndFallsBackWhenTheRequestIsRefused) {
  testing::ScriptedDialogs dismissing{{false}};
  dismissing.refuse_exit_requests();
  env_.dialogs = &dismissing;
  present_startup_failure(env_, "anything");
  ASSERT_EQ(dismissing.wait_for_exit(), 78);
  dismissing.join();
  EXPECT_EQ(dismissing.exited_now(), 78);
}

}  // namespace
}  // namespace varnel::shell::dialogs
