#include "app/startup/progress.hpp"

#include <gtest/gtest.h>

#include "app/commands/app_context.hpp"
#include "app/startup/tests/recording_events.hpp"

namespace varnel::app::startup::progress {
namespace {

using testing::RecordingEvents;
using testing::RecordingWindow;

class Progress : public ::testing::Test {
 protected:
  Progress()
      : events_(std::make_shared<RecordingEvents>()),
        window_(std::make_shared<RecordingWindow>()),
        app_(std::make_shared<AppContext>(events_, window_, nullptr)) {}

  json::Value report(std::uint32_t sequence, const char* message, bool completed,
                     json::Value permille) {
    return json::Value{{"sequence", sequence},
                       {"message", message},
                       {"completed", completed},
                       {"permille", permille}};
  }

  std::shared_ptr<RecordingEvents> events_;
  std::shared_ptr<RecordingWindow> window_;
  std::shared_ptr<AppContext> app_;
};

TEST_F(Progress, NothingHappensWithoutAnInstalledState) {
  publish(*app_, "stage", false);
  publish_permille(*app_, 10);
  app_->deliver(kProgressRequestEvent, nullptr);
  EXPECT_TRUE(events_->events().empty());
}

TEST_F(Progress, ReportsFollowTheirSequenceRules) {
  install(*app_);
  app_->deliver(kProgressRequestEvent, nullptr);
  EXPECT_TRUE(events_->events().empty()) << "a request before any report emits nothing";

  publish_permille(*app_, 100);  // before any report: nothing, and no sequence is taken
  publish(*app_, "Creating a recovery checkpoint\u2026", false);
  publish_permille(*app_, 250);
  report_upgrade_progress(*app_, "Updating a private library copy\u2026");
  publish_permille(*app_, 1500);
  publish(*app_, "Library updated; recovery checkpoint retained.", true);
  app_->deliver(kProgressRequestEvent, nullptr);

  const std::vector<json::Value> expected = {
      report(1, "Creating a recovery checkpoint\u2026", false, nullptr),
      report(2, "Creating a recovery checkpoint\u2026", false, 250),
      report(3, "Updating a private library copy\u2026", false, 250),
      report(4, "Updating a private library copy\u2026", false, 1000),
      report(5, "Library updated; recovery checkpoint retained.", true, 1000),
      // The re-sent report keeps its sequence number.
      report(5, "Library updated; recovery checkpoint retained.", true, 1000),
  };
  EXPECT_EQ(events_->payloads(kProgressEvent), expected);
  ASSERT_EQ(window_->titles.size(), 1u);
  EXPECT_EQ(window_->titles[0], "Varnel \u2014 Updating a private library copy\u2026");
}

TEST_F(Progress, CompletionStoresFullPermilleAndNewStagesKeepIt) {
  install(*app_);
  install(*app_);  // a second install keeps the state
  publish(*app_, "a", false);
  auto state = app_->state<ProgressState>();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->snapshot()->sequence, 1u);
  publish(*app_, "b", true);
  EXPECT_EQ(state->snapshot()->permille, 1000);
  for (int i = 0; i < 3; ++i) publish(*app_, "c", false);
  EXPECT_EQ(state->snapshot()->sequence, 5u);
  EXPECT_EQ(state->snapshot()->permille, 1000) << "a new stage keeps the previous value";
}

}  // namespace
}  // namespace varnel::app::startup::progress
