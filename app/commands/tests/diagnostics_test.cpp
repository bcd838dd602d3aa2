#include "app/commands/diagnostics.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "app/foundation/diagnostic_filter.hpp"
#include "app/foundation/tests/log_test_support.hpp"

namespace varnel::app::diagnostics {
namespace {

using namespace std::chrono_literals;

WebviewDiagnosticEventInput event(std::string level, std::string target, std::string code,
                                  json::Value fields = nullptr) {
  WebviewDiagnosticEventInput e;
  e.level = std::move(level);
  e.target = std::move(target);
  e.event = std::move(code);
  e.message = "something happened";
  e.fields = std::move(fields);
  return e;
}

class WebviewDiagnostics : public varnel::testing::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    open_log();
    ASSERT_TRUE(logging::set_filter("trace"));
  }
  // The events written for the interface (native ones, such as filter changes, left out).
  std::vector<json::Value> interface_events() {
    std::vector<json::Value> out;
    for (auto& e : events()) {
      if (e["target"] != "varnel.diagnostics.config") out.push_back(std::move(e));
    }
    return out;
  }
};

TEST_F(WebviewDiagnostics, EventCodesAndTargetsAreNormalised) {
  struct Case {
    const char* code;
    const char* target;
    const char* written_code;
    const char* written_target;
  };
  const std::string long_code(97, 'a');
  const Case cases[] = {
      {"Render-Error", "Editor::Media", "render_error", "varnel.editor.media"},
      {"  spaced  ", " app.view ", "spaced", "varnel.app.view"},
      {"has blank", "has blank", "webview_error", "varnel.frontend.webview"},
      {long_code.c_str(), "", "webview_error", "varnel.frontend.webview"},
      {"9lives", "ok-target_1", "9lives", "varnel.ok-target_1"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(record_event(event("info", c.target, c.code)));
  }
  auto written = interface_events();
  ASSERT_EQ(written.size(), std::size(cases));
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i]["event"], cases[i].written_code);
    EXPECT_EQ(written[i]["target"], cases[i].written_target);
  }
}

TEST_F(WebviewDiagnostics, FieldsAreCheckedBeforeTheLevelAndFailuresWriteNothing) {
  struct Case {
    const char* level;
    json::Value fields;
    const char* code;
  };
  const Case cases[] = {
      {"fatal", nullptr, "invalid_diagnostic_level"},
      {"off", nullptr, "invalid_diagnostic_level"},
      {"info", json::Value::array({1}), "invalid_diagnostic_fields"},
      {"info", "text", "invalid_diagnostic_fields"},
      {"fatal", json::Value::array(), "invalid_diagnostic_fields"},
  };
  for (const auto& c : cases) {
    auto recorded = record_event(event(c.level, "t", "e", c.fields));
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().code, c.code);
  }
  EXPECT_TRUE(interface_events().empty());

  auto warning = event(" WARNING ", "t", "e", json::Value{{"count", 1}});
  warning.stack = "line one\nline two";
  ASSERT_TRUE(record_event(warning));
  auto written = interface_events();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["level"], "warn");
  EXPECT_EQ(written[0]["fields"]["count"], 1);
  EXPECT_EQ(written[0]["fields"]["stack"], "line one line two");
}

TEST_F(WebviewDiagnostics, WebviewErrorIsAnErrorOnTheFrontendTarget) {
  ASSERT_TRUE(record_webview_diagnostic({"Script-Error", "boom", std::nullopt}));
  auto written = interface_events();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["level"], "error");
  EXPECT_EQ(written[0]["target"], "varnel.frontend.webview");
  EXPECT_EQ(written[0]["event"], "script_error");
  EXPECT_EQ(written[0]["fields"], json::Value::object());
}

TEST_F(WebviewDiagnostics, BatchesAreBoundedAndStopAtTheFirstFailure) {
  EXPECT_TRUE(record_webview_diagnostic_batch({}));

  WebviewDiagnosticBatchInput too_many;
  too_many.events.assign(33, event("info", "t", "e"));
  auto refused = record_webview_diagnostic_batch(too_many);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), CommandError("diagnostic_batch_too_large",
                                          "A diagnostic batch can contain at most 32 events."));

  WebviewDiagnosticBatchInput too_big;
  too_big.events.assign(20, event("info", "t", "e"));
  for (auto& e : too_big.events) e.message = std::string(3500, 'm');
  auto large = record_webview_diagnostic_batch(too_big);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().message, "A diagnostic batch can contain at most 65536 encoded bytes.");
  EXPECT_TRUE(interface_events().empty()) << "refused batches write nothing";

  WebviewDiagnosticBatchInput mixed;
  mixed.events = {event("info", "t", "first"), event("debug", "t", "second"),
                  event("loud", "t", "third"), event("info", "t", "fourth")};
  auto stopped = record_webview_diagnostic_batch(mixed);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().code, "invalid_diagnostic_level");
  auto written = interface_events();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0]["event"], "first");
  EXPECT_EQ(written[1]["event"], "second");

  WebviewDiagnosticBatchInput full;
  full.events.assign(32, event("info", "t", "full"));
  EXPECT_TRUE(record_webview_diagnostic_batch(full));
}

class DiagnosticFilter : public varnel::testing::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    ASSERT_TRUE(logging::set_filter("info"));
    // A "second" of an expiry timer lasts one millisecond here.
    testing::set_expiry_unit(1ms);
  }
  void TearDown() override {
    testing::set_expiry_unit(1000ms);
    LogFixture::TearDown();
  }
  // Gives pending timers time to act (or not).
  static void wait_for_timers() { std::this_thread::sleep_for(400ms); }
  // Waits until the active filter is `text`; false after five seconds.
  static bool wait_for_filter(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (logging::current_filter() != text) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
};

TEST_F(DiagnosticFilter, ExpiryOutsideOneMinuteToOneHourKeepsThePreviousFilter) {
  for (std::uint64_t seconds : {59u, 3601u}) {
    auto refused = set_diagnostic_filter({"debug", seconds});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              CommandError("invalid_diagnostic_filter_expiry",
                           "Temporary diagnostic filters must last between one minute and one hour."));
    EXPECT_EQ(logging::current_filter(), "info");
  }
  auto invalid = set_diagnostic_filter({"a b=info", std::nullopt});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), CommandError("invalid_diagnostic_filter",
                                          "The diagnostic filter is invalid: Invalid diagnostic target."));
  EXPECT_EQ(logging::current_filter(), "info");
}

TEST_F(DiagnosticFilter, TemporaryFilterExpiresBackToThePreviousOne) {
  open_log();
  auto changed = set_diagnostic_filter({"debug", 60});
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(changed->filter, "debug");
  EXPECT_TRUE(wait_for_filter("info"));
  // The timer writes its event right after it restored the filter.
  std::vector<json::Value> expired;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while ((expired = events_named("diagnostic_filter_expired")).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0]["fields"], json::Value({{"durationSeconds", 60}}));
}

TEST_F(DiagnosticFilter, LaterChangesCancelAPendingExpiry) {
  ASSERT_TRUE(set_diagnostic_filter({"debug", 200}));
  ASSERT_TRUE(set_diagnostic_filter({"warn", std::nullopt}));
  wait_for_timers();
  EXPECT_EQ(logging::current_filter(), "warn") << "a permanent filter stays in force";

  // Two temporary filters: the first timer does nothing; the second restores the first's text.
  ASSERT_TRUE(set_diagnostic_filter({"error", 300}));
  ASSERT_TRUE(set_diagnostic_filter({"trace", 100}));
  EXPECT_TRUE(wait_for_filter("error"));
  wait_for_timers();
  EXPECT_EQ(logging::current_filter(), "error") << "the earlier timer changed nothing";
}

}  // namespace
}  // namespace varnel::app::diagnostics
