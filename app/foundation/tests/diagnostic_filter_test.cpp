#include "app/foundation/diagnostic_filter.hpp"

#include <gtest/gtest.h>

#include "app/foundation/logging_testing.hpp"

namespace varnel::logging {
namespace {

std::string describe(const FilterConfig& config) {
  std::string out = "default=" + std::string(level_name(config.default_level));
  for (const FilterRule& rule : config.rules) out += " " + rule.target + "=" + std::string(level_name(rule.level));
  return out;
}

TEST(DiagnosticFilterParse, TableOfTexts) {
  struct Case {
    std::string text;
    std::string parsed;  // default level and rules in stored order, or the error message
    std::string stored_text;
  };
  const Case cases[] = {
      {"", "default=info", "info"},
      {"   ", "default=info", "info"},
      {"debug", "default=debug", "debug"},
      {"Info, Debug", "default=debug", "Info, Debug"},
      {"ai=debug", "default=warn varnel.ai=debug", "ai=debug"},
      {",", "default=info", ","},
      {" ai = debug ", "default=warn varnel.ai=debug", "ai = debug"},
      {"WARNING", "default=warn", "WARNING"},
      {"App::Startup=trace", "default=warn varnel.app.startup=trace", "App::Startup=trace"},
      {"varnel.app=error", "default=warn varnel.app=error", "varnel.app=error"},
      {"ai=debug,ai.gateway=off,info", "default=info varnel.ai.gateway=off varnel.ai=debug",
       "ai=debug,ai.gateway=off,info"},
      {"b=info,a=debug", "default=warn varnel.b=info varnel.a=debug", "b=info,a=debug"},
      {"ai=verbose", "Unsupported diagnostic level in filter entry: ai=verbose", ""},
      {"info, verbose ", "Unsupported diagnostic filter entry: verbose", ""},
      {"=debug", "Invalid diagnostic target.", ""},
      {"a b=info", "Invalid diagnostic target.", ""},
      {"a=b=debug", "Invalid diagnostic target.", ""},
      {std::string(122, 'a') + "=info", "Invalid diagnostic target.", ""},
      {std::string(121, 'a') + "=info", "default=warn varnel." + std::string(121, 'a') + "=info",
       std::string(121, 'a') + "=info"},
  };
  for (const Case& c : cases) {
    auto parsed = FilterConfig::parse(c.text);
    if (c.stored_text.empty()) {
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed.error(), c.parsed) << c.text;
    } else {
      ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
      EXPECT_EQ(describe(*parsed), c.parsed) << c.text;
      EXPECT_EQ(parsed->text, c.stored_text) << c.text;
    }
  }
}

TEST(DiagnosticFilterCheck, TableOfDecisions) {
  struct Case {
    std::string filter;
    LogLevel level;
    std::string target;
    bool passes;
  };
  const Case cases[] = {
      {"ai=debug,ai.gateway=off", LogLevel::Error, "varnel.ai.gateway.streaming", false},
      {"ai=debug,ai.gateway=off", LogLevel::Error, "varnel.ai.gateway", false},
      {"ai=debug,ai.gateway=off", LogLevel::Debug, "varnel.ai.models", true},
      {"ai=debug,ai.gateway=off", LogLevel::Trace, "varnel.ai.models", false},
      {"ai=debug,ai.gateway=off", LogLevel::Warn, "varnel.aix", true},
      {"ai=debug,ai.gateway=off", LogLevel::Info, "varnel.aix", false},
      {"ai=debug,ai.gateway=off", LogLevel::Info, "varnel.ai.gatewayx", true},
      {"varnel=trace", LogLevel::Trace, "varnel.study.practice", true},
      {"warn", LogLevel::Error, "varnel.app", true},
      {"warn", LogLevel::Info, "varnel.app", false},
      {"off", LogLevel::Error, "varnel.app", false},
      {"app=info,app=trace", LogLevel::Debug, "varnel.app", false},  // the first rule written decides
      {"trace,app=off", LogLevel::Error, "varnel.app.startup", false},
      {"trace,app=off", LogLevel::Trace, "varnel.apps", true},
  };
  for (const Case& c : cases) {
    auto parsed = FilterConfig::parse(c.filter);
    ASSERT_TRUE(parsed.has_value()) << c.filter;
    EXPECT_EQ(parsed->allows(c.level, c.target), c.passes)
        << c.filter << " / " << level_name(c.level) << " / " << c.target;
  }
}

TEST(DiagnosticFilterWords, LevelsAndTargets) {
  EXPECT_EQ(parse_level(" WARNING "), LogLevel::Warn);
  EXPECT_EQ(parse_level("Trace"), LogLevel::Trace);
  EXPECT_EQ(parse_level("off"), LogLevel::Off);
  EXPECT_FALSE(parse_level("fatal").has_value());
  EXPECT_FALSE(parse_level("").has_value());

  EXPECT_EQ(normalize_target(" App::Startup ").value(), "varnel.app.startup");
  EXPECT_EQ(normalize_target("varnel").value(), "varnel");
  EXPECT_EQ(normalize_target("varnelx").value(), "varnel.varnelx");
  EXPECT_EQ(normalize_target("ai.gateway-v2_x").value(), "varnel.ai.gateway-v2_x");
  EXPECT_EQ(normalize_target("varnel." + std::string(121, 'a')).value().size(), 128u);
  EXPECT_FALSE(normalize_target("varnel." + std::string(122, 'a')).has_value());
  EXPECT_EQ(normalize_target("ai/gateway").error(), "Invalid diagnostic target.");
  EXPECT_FALSE(normalize_target("caf\xC3\xA9").has_value());
  EXPECT_FALSE(normalize_target("  ").has_value());
}

class ActiveFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { logging::testing::reset(); }
  void TearDown() override { logging::testing::reset(); }
};

TEST_F(ActiveFilterTest, BeforeAnyFilterOnlyErrorWarnAndInfoPass) {
  EXPECT_TRUE(enabled(LogLevel::Error, "varnel.app"));
  EXPECT_TRUE(enabled(LogLevel::Warn, "app"));
  EXPECT_TRUE(enabled(LogLevel::Info, "library.upgrade"));
  EXPECT_FALSE(enabled(LogLevel::Debug, "app"));
  EXPECT_FALSE(enabled(LogLevel::Trace, "app"));
  EXPECT_FALSE(enabled(LogLevel::Off, "app")) << "off is not a level events are written at";
  EXPECT_EQ(current_filter(), "info");
}

TEST_F(ActiveFilterTest, SetFilterReplacesTheWholeFilterOrNothing) {
  auto changed = set_filter("  warn, Database=Trace ");
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->filter, "warn, Database=Trace");
  EXPECT_EQ(current_filter(), "warn, Database=Trace");
  EXPECT_TRUE(enabled(LogLevel::Trace, "database.integrity"));
  EXPECT_TRUE(enabled(LogLevel::Trace, "varnel.database"));
  EXPECT_FALSE(enabled(LogLevel::Info, "app"));
  // An invalid target is checked as "varnel.app".
  EXPECT_FALSE(enabled(LogLevel::Info, "not valid"));

  auto refused = set_filter("app=loud");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Unsupported diagnostic level in filter entry: app=loud");
  EXPECT_EQ(current_filter(), "warn, Database=Trace");

  auto cleared = set_filter("");
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(current_filter(), "info");
  EXPECT_TRUE(enabled(LogLevel::Info, "app"));
}

}  // namespace
}  // namespace varnel::logging
