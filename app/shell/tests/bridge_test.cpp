#include "app/shell/bridge/bridge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "app/commands/app_context.hpp"
#include "app/commands/router.hpp"
#include "app/commands/session_gate.hpp"

namespace varnel::shell::bridge {
namespace {

using namespace std::chrono_literals;

// The core's command road (session gate, executors, router) over an application context, with
// one command of its own for the test.
class ContextTarget final : public CommandTarget {
 public:
  explicit ContextTarget(std::shared_ptr<app::AppContext> app) : app_(std::move(app)) {}
  void invoke(std::string name, app::commands::Payload payload,
              std::function<void(app::commands::CallOutcome)> done) override {
    app::library_session::handle(
        app::commands::Invocation{std::move(name), std::move(payload), app::commands::Responder(std::move(done)), app_});
  }
  void deliver_event(std::string_view event, const json::Value& payload) override { app_->deliver(event, payload); }

 private:
  std::shared_ptr<app::AppContext> app_;
};

std::shared_ptr<const app::commands::Router> echo_router() {
  auto router = std::make_shared<app::commands::Router>(
      std::vector<app::commands::CommandSpec>{{.name = "test_echo_arguments"}});
  router->add("test_echo_arguments", false, [](app::commands::Invocation&& call) {
    call.responder.resolve(std::get<json::Value>(call.payload));
  });
  return router;
}

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest()
      : app_(std::make_shared<app::AppContext>(nullptr, nullptr, echo_router())),
        listeners_(std::make_shared<EventListeners>()),
        bridge_(std::make_shared<ContextTarget>(app_), listeners_,
                DesktopServices{[this](const std::string& url) {
                                  opened_.push_back(url);
                                  return true;
                                },
                                nullptr},
                [this](std::uint64_t callback, const json::Value& payload) {
                  std::lock_guard lock(mutex_);
                  delivered_.emplace_back(callback, payload);
                }) {}

  // Sends one message and waits for its reply.
  json::Value call(const json::Value& message, permissions::Caller caller = {true, "main"}) {
    auto promise = std::make_shared<std::promise<json::Value>>();
    auto reply = promise->get_future();
    bridge_.handle(message, caller, [promise](const json::Value& r) { promise->set_value(r); });
    EXPECT_EQ(reply.wait_for(5s), std::future_status::ready);
    return reply.get();
  }
  static json::Value invoke(std::string command, json::Value args = json::Value::object()) {
    return {{"kind", "invoke"}, {"command", std::move(command)}, {"args", std::move(args)}};
  }

  std::shared_ptr<app::AppContext> app_;
  std::shared_ptr<EventListeners> listeners_;
  std::vector<std::string> opened_;
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, json::Value>> delivered_;
  Bridge bridge_;
};

TEST_F(BridgeTest, OwnCommandsRunThroughTheGateAndAnswerWithTheirResult) {
  auto reply = call(invoke("test_echo_arguments", {{"input", {{"n", 1}}}, {"libraryGeneration", 0}}));
  EXPECT_EQ(reply, json::Value({{"ok", true}, {"value", {{"input", {{"n", 1}}}, {"libraryGeneration", 0}}}}));
}

TEST_F(BridgeTest, ErrorsKeepTheirCodeAndMessage) {
  auto unknown = call(invoke("no_such_command_here"));
  EXPECT_EQ(unknown["ok"], false);
  EXPECT_EQ(unknown["error"]["code"], "unknown_native_command");
  auto stale = call(invoke("test_echo_arguments", {{"libraryGeneration", "x"}}));
  EXPECT_EQ(stale["error"]["code"], "invalid_library_generation");
}

TEST_F(BridgeTest, ThePermissionListRefusesBeforeAnythingRuns) {
  for (std::string command : {"plugin:window|set_title", "plugin:window|close", "plugin:webview|create_webview_window",
                              "plugin:varnel-platform|registerListener", "plugin:varnel-usb|register_listener"}) {
    EXPECT_EQ(call(invoke(command)), json::Value({{"ok", false}, {"error", "Command " + command + " not allowed by ACL"}}));
  }
  // From another origin even the program's own commands are refused.
  EXPECT_EQ(call(invoke("test_echo_arguments"), {false, "main"})["error"],
            "Command test_echo_arguments not allowed by ACL");
  // A plug-in command is granted to the main window only.
  EXPECT_EQ(call(invoke("plugin:app|name"), {true, "other"})["error"], "Command plugin:app|name not allowed by ACL");
  EXPECT_EQ(call(invoke("plugin:app|name")), json::Value({{"ok", true}, {"value", "varnel"}}));
  EXPECT_EQ(call(invoke("plugin:app|version"))["value"], "0.1.1");
}

TEST_F(BridgeTest, MalformedMessagesAreAnswered) {
  EXPECT_EQ(call(json::Value::array())["ok"], false);
  EXPECT_EQ(call({{"kind", "invoke"}})["ok"], false);
  EXPECT_EQ(call({{"kind", "invoke"}, {"command", "test_echo_arguments"}, {"args", json::Value::array()}})["error"],
            "Command arguments must be an object.");
}

TEST_F(BridgeTest, EventsReachTheirListenersUntilTheyUnlisten) {
  auto listened = call(invoke("plugin:event|listen", {{"event", "varnel-lifecycle"}, {"handler", 7}}));
  ASSERT_EQ(listened["ok"], true);
  const auto event_id = listened["value"].get<std::uint64_t>();
  call(invoke("plugin:event|listen", {{"event", "varnel-other"}, {"handler", 8}}));

  bridge_.emit("varnel-lifecycle", {{"phase", "foreground"}});
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].first, 7u);
  EXPECT_EQ(delivered_[0].second,
            json::Value({{"event", "varnel-lifecycle"}, {"id", event_id}, {"payload", {{"phase", "foreground"}}}}));

  call(invoke("plugin:event|unlisten", {{"event", "varnel-lifecycle"}, {"eventId", event_id}}));
  bridge_.emit("varnel-lifecycle", {{"phase", "background"}});
  EXPECT_EQ(delivered_.size(), 1u);

  // A new page starts without listeners.
  bridge_.reset_page();
  bridge_.emit("varnel-other", nullptr);
  EXPECT_EQ(delivered_.size(), 1u);
}

TEST_F(BridgeTest, AnEmittedEventReachesTheCoreAndThePage) {
  std::vector<json::Value> heard;
  app_->listen("varnel-library-upgrade-progress-request", [&](const json::Value& p) { heard.push_back(p); });
  call(invoke("plugin:event|listen", {{"event", "varnel-library-upgrade-progress-request"}, {"handler", 3}}));
  EXPECT_EQ(call(invoke("plugin:event|emit", {{"event", "varnel-library-upgrade-progress-request"}}))["ok"], true);
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(delivered_.size(), 1u);
}

TEST_F(BridgeTest, TheOpenerOpensWebAndMailAddressesOnly) {
  for (std::string url : {"https://example.org/a", "http://example.org", "mailto:a@example.org", "tel:+123"}) {
    EXPECT_EQ(call(invoke("plugin:opener|open_url", {{"url", url}}))["ok"], true) << url;
  }
  for (std::string url : {"file:///etc/passwd", "varnel-asset://localhost/x", "javascript:alert(1)"}) {
    EXPECT_EQ(call(invoke("plugin:opener|open_url", {{"url", url}}))["ok"], false) << url;
  }
  EXPECT_EQ(opened_.size(), 4u);
}

TEST_F(BridgeTest, PlatformListenersRegisterAndGo) {
  auto args = json::Value({{"event", "back"}, {"handler", 11}});
  EXPECT_EQ(call(invoke("plugin:varnel-platform|register_listener", args))["ok"], true);
  EXPECT_EQ(listeners_->plugin_targets("varnel-platform", "back"), std::vector<std::uint64_t>{11});
  call(invoke("plugin:varnel-platform|remove_listener", {{"event", "back"}, {"channelId", 11}}));
  EXPECT_TRUE(listeners_->plugin_targets("varnel-platform", "back").empty());
}

TEST(PermissionListTest, HoldsSortedPluginCommandsOnly) {
  auto commands = permissions::permitted_plugin_commands();
  for (std::string_view command : commands) {
    const auto bar = command.find('|');
    EXPECT_TRUE(command.rfind("plugin:", 0) == 0 && bar != std::string_view::npos && bar > 7 &&
                bar + 1 < command.size())
        << command;
  }
  EXPECT_TRUE(std::is_sorted(commands.begin(), commands.end()));
  EXPECT_EQ(std::adjacent_find(commands.begin(), commands.end()), commands.end());
  EXPECT_EQ(permissions::check("get_library_session", {true, "other"}), std::nullopt);
  EXPECT_EQ(permissions::check("plugin:window|title", {true, "main"}), std::nullopt);
}

}  // namespace
}  // namespace varnel::shell::bridge
