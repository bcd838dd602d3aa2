#include "app/shell/bridge/intake.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace varnel::shell::bridge {
namespace {

using namespace std::chrono_literals;

// Answers every command with its own name and records on which thread it was handed over.
class RecordingTarget final : public CommandTarget {
 public:
  void invoke(std::string name, app::commands::Payload, std::function<void(app::commands::CallOutcome)> done) override {
    {
      std::lock_guard lock(mutex_);
      threads_.push_back(std::this_thread::get_id());
    }
    app::commands::CallOutcome outcome;
    outcome.resolved = true;
    outcome.value = std::move(name);
    done(std::move(outcome));
  }
  void deliver_event(std::string_view, const json::Value&) override {}

  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

class BridgeIntakeTest : public ::testing::Test {
 protected:
  BridgeIntakeTest()
      : target_(std::make_shared<RecordingTarget>()),
        listeners_(std::make_shared<EventListeners>()),
        bridge_(target_, listeners_, DesktopServices{}, [](std::uint64_t, const json::Value&) {}),
        intake_(bridge_) {}

  // Submits a call's text; its answer is added to answers_ in the order answers come.
  void submit(std::string text) {
    intake_.submit(std::move(text), permissions::Caller{true, "main"}, [this](const json::Value& reply) {
      std::lock_guard lock(mutex_);
      answers_.push_back(reply);
      answered_.notify_all();
    });
  }
  std::vector<json::Value> wait_for_answers(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(answered_.wait_for(lock, 10s, [&] { return answers_.size() >= count; }));
    return answers_;
  }
  static std::string invoke_text(const std::string& command, const std::string& args = "{}") {
    return R"({"kind":"invoke","command":")" + command + R"(","args":)" + args + "}";
  }

  std::shared_ptr<RecordingTarget> target_;
  std::shared_ptr<EventListeners> listeners_;
  Bridge bridge_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<json::Value> answers_;
  Intake intake_;  // last: its thread stops before the members it uses go
};

TEST_F(BridgeIntakeTest, CallsAreDecodedAndHandledOffTheWindowThreadInTheOrderTheyCame) {
  // A large call is decoded on the intake's thread, never on the one that received it.
  std::string large = R"({"kind":"invoke","command":"large","args":{)";
  for (int i = 0; i < 5'000; ++i) large += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  large += "}}";
  submit(large);
  for (const char* command : {"first", "second", "third"}) submit(invoke_text(command));
  const auto answers = wait_for_answers(4);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], (json::Value{{"ok", true}, {"value", "large"}}));
  EXPECT_EQ(answers[1]["value"], "first");
  EXPECT_EQ(answers[2]["value"], "second");
  EXPECT_EQ(answers[3]["value"], "third");
  for (const auto& thread : target_->threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(BridgeIntakeTest, TextThatIsNoCallIsAnswered) {
  for (const char* text : {"", "not json", R"({"kind":"invoke","command":"a","command":"b"})", "[1,2]"}) {
    submit(text);
  }
  const auto answers = wait_for_answers(4);
  ASSERT_EQ(answers.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(answers[i], (json::Value{{"ok", false}, {"error", "The bridge message could not be read."}})) << i;
  }
  EXPECT_EQ(answers[3], (json::Value{{"ok", false}, {"error", "The bridge message is not a command call."}}));
  EXPECT_TRUE(target_->threads().empty());
}

TEST_F(BridgeIntakeTest, AReplacedPageDropsTheListenersOfCallsItMadeBefore) {
  submit(invoke_text("plugin:event|listen", R"({"event":"varnel-lifecycle","handler":1})"));
  intake_.reset_page();
  submit(invoke_text("plugin:event|listen", R"({"event":"varnel-lifecycle","handler":2})"));
  wait_for_answers(2);
  const auto targets = listeners_->targets("varnel-lifecycle");
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].callback_id, 2u);
}

}  // namespace
}  // namespace varnel::shell::bridge
