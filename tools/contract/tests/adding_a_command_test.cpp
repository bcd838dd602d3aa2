// Adding a command whose records exist is its declaration and its operation. The command below,
// which checks settings without saving them, is declared in one line and registered in one
// adapter; the command path, the session gate and the interface's typed function follow.

#include <gtest/gtest.h>

#include "app/commands/adapter.hpp"
#include "app/commands/command_description.hpp"
#include "app/commands/tests/command_harness.hpp"
#include "app/settings/settings_validation.hpp"
#include "tools/contract/web_commands.hpp"

namespace varnel::contract {
namespace {

using namespace app::commands;
using app::settings::AppSettingsDto;

// The declaration.
inline constexpr auto kExampleCommands = declare(
    Owner::kNone, command("check_settings").takes(arg<AppSettingsDto>("input")).returns<void>());

// The operation's adapter.
void register_example(Router& router) {
  add<kExampleCommands, "check_settings">(router, app::settings::validate_settings);
}

TEST(AddingACommand, ItsDeclarationAndOperationMakeItCallableAndTyped) {
  app::commands::testing::CommandHarness harness(specs_of(kExampleCommands), register_example);

  json::Value settings = json::encode(AppSettingsDto{});
  auto accepted = harness.call("check_settings", {{"input", settings}, {"libraryGeneration", 0}});
  EXPECT_TRUE(accepted.resolved) << accepted.value.dump();
  EXPECT_EQ(accepted.value, nullptr);

  settings["theme"] = "neon";
  EXPECT_EQ(app::commands::testing::error_code(harness.call("check_settings", {{"input", settings}})), "invalid_theme");
  EXPECT_EQ(app::commands::testing::error_code(harness.call("check_settings", {{"input", settings}, {"libraryGeneration", 1}})),
            app::library_session::kGenerationChangedCode)
      << "a library command goes through the session gate";

  auto generated = web_files(describe(kExampleCommands));
  ASSERT_TRUE(generated.problems.empty());
  EXPECT_NE(generated.files.commands_ts.find(
                "export const checkSettings = (input: T.AppSettingsDto): Promise<null> =>\n"
                "  invokeLibraryCommand<null>('check_settings', { input });\n"),
            std::string::npos)
      << generated.files.commands_ts;
  EXPECT_NE(generated.files.contract_ts.find("  theme: 'dark' | 'light' | 'console' | 'synthwave';\n"),
            std::string::npos);
  EXPECT_NE(generated.files.contract_ts.find("  guidePdfTheme?: 'slate' | 'navy' | 'sage' | 'plum' | null;\n"),
            std::string::npos);
}

}  // namespace
}  // namespace varnel::contract
