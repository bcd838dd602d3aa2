#include "app/startup/reconcile.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "app/startup/application_profile.hpp"
#include "app/platform/application_id.hpp"
#include "app/startup/tests/temp_dir.hpp"

namespace varnel::app::startup {
namespace {

using testing::TempDir;

TEST(Reconciliation, FifteenStepsInTheirOrder) {
  auto steps = reconciliation_steps();
  ASSERT_EQ(steps.size(), 15u);
  EXPECT_EQ(steps.front().name, "device_sync_sessions");
  EXPECT_EQ(steps[9].name, "interrupted_document_artifact_jobs");
  EXPECT_EQ(steps.back().name, "tutor_turns");
}

TEST(Reconciliation, FreshLibraryPassesEveryStep) {
  TempDir dir;
  auto database = library::Database::open(dir.path() / "library.sqlite3");
  ASSERT_TRUE(database) << database.error();
  auto paths = platform::AppPaths::create(dir.path());
  ASSERT_TRUE(paths);
  EXPECT_TRUE(reconcile_library(*database, *paths));
}

TEST(Reconciliation, FirstFailureIsReturnedUnchangedAndLaterStepsDoNotRun) {
  TempDir dir;
  auto database = library::Database::open(dir.path() / "library.sqlite3");
  ASSERT_TRUE(database) << database.error();
  auto paths = platform::AppPaths::create(dir.path());
  ASSERT_TRUE(paths);

  std::vector<std::string> ran;
  std::vector<ReconcileStep> steps;
  for (std::size_t i = 0; i < 4; ++i) {
    steps.push_back({"step", [&ran, i](const library::Database&, const platform::AppPaths&)
                                 -> Result<void> {
                       ran.push_back("step " + std::to_string(i));
                       if (i == 2) return fail("artifact_jobs_failed", "The jobs could not be read.");
                       return {};
                     }});
  }
  auto result = reconcile_library(*database, *paths, steps);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), CommandError("artifact_jobs_failed", "The jobs could not be read."));
  EXPECT_EQ(ran, (std::vector<std::string>{"step 0", "step 1", "step 2"}));
}

TEST(ApplicationProfile, IdentifierBuildAndFolderMustAgree) {
  const std::string production(platform::kApplicationId);
  const std::string development(platform::kDevelopmentApplicationId);
  const auto root = std::filesystem::path("/tmp/data");
  using application_profile::Profile;
  using application_profile::validate_desktop_runtime;

  auto release = validate_desktop_runtime(production, root / production, false);
  ASSERT_TRUE(release);
  EXPECT_EQ(*release, Profile::kProduction);
  EXPECT_EQ(application_profile::window_title(*release), "varnel");
  auto trailing = validate_desktop_runtime(production, (root / production).string() + "/", false);
  EXPECT_TRUE(trailing) << "a trailing separator does not hide the folder name";
  auto dev = validate_desktop_runtime(development, root / development, true);
  ASSERT_TRUE(dev);
  EXPECT_EQ(application_profile::window_title(*dev), "varnel Dev");

  EXPECT_EQ(validate_desktop_runtime("org.other", root / "org.other", false).error(),
            "Unsupported desktop application identifier \"org.other\". Expected \"" + production +
                "\" or \"" + development + "\".");
  EXPECT_EQ(validate_desktop_runtime(development, root / development, false).error(),
            "A desktop release build resolved the development Varnel identifier. Startup was "
            "refused because release builds must use " +
                production + ".");
  EXPECT_EQ(validate_desktop_runtime(production, root / "\xff", false).error(),
            "Could not verify the Varnel application-data directory for the production profile.");
}

}  // namespace
}  // namespace varnel::app::startup
