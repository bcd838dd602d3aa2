#include "app/platform/asset_handler.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "app/commands/tests/command_harness.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/tests/platform_test_support.hpp"
#include "library/database/database.hpp"

namespace varnel::platform::asset_protocol {
namespace {

const std::string kAssetId = "0123456789abcdef0123456789abcdef";

class AssetHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    auto paths = AppPaths::create(dir_.path());
    ASSERT_TRUE(paths);
    paths_ = std::make_shared<AppPaths>(*paths);
    testing::write_file(dir_ / "assets/images/a.png", "png bytes");
  }

  // Opens the real library database, records one ready asset and publishes it.
  void publish_database() {
    auto opened = library::Database::open(paths_->database_file());
    ASSERT_TRUE(opened) << opened.error();
    auto database = std::make_shared<library::Database>(std::move(*opened));
    auto inserted = database->with_connection([&](library::sqlite::Connection& c) -> Result<void> {
      auto statement = c.prepare(
          "INSERT INTO assets (id, original_filename, mime_type, byte_size, relative_path, "
          "created_at, lifecycle_state) VALUES (?1, 'a.png', 'image/png', 9, "
          "'assets/images/a.png', 1, 'ready')");
      if (!statement) return fail("test", statement.error().message);
      if (auto bound = statement->bind(1, kAssetId); !bound) return fail("test", bound.error().message);
      if (auto run = statement->run(); !run) return fail("test", run.error().message);
      return {};
    });
    ASSERT_TRUE(inserted) << inserted.error();
    ASSERT_TRUE(harness_.app->manage(database));
  }

  Response ask(const std::string& range = "") {
    Request request{"main", "GET", "varnel-asset://localhost/" + kAssetId,
                    range.empty() ? std::nullopt : std::optional<std::string>(range)};
    return asset_response(*harness_.app, request);
  }

  testing::TempDir dir_;
  std::shared_ptr<AppPaths> paths_;
  app::commands::testing::CommandHarness harness_;
};

TEST_F(AssetHandler, RefusedUntilStartUpPublishesTheDatabase) {
  ASSERT_TRUE(harness_.app->manage(paths_));
  const Response early = ask();
  EXPECT_EQ(early.status, 503);
  EXPECT_EQ(early.headers,
            (std::vector<std::pair<std::string, std::string>>{{"cache-control", "no-store"}}));
  EXPECT_EQ(early.bytes(), "");
}

TEST_F(AssetHandler, AnswersFromTheLibraryAndReleasesItsLease) {
  ASSERT_TRUE(harness_.app->manage(paths_));
  publish_database();
  const Response answer = ask("bytes=0-2");
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(answer.bytes(), "png");
  EXPECT_EQ(answer.header("content-type"), "image/png");
  EXPECT_EQ(answer.header("cache-control"), "no-store");
  EXPECT_EQ(harness_.app->session().active_lease_count(), 0u);

  const Response missing = asset_response(
      *harness_.app, Request{"main", "GET", "varnel-asset://localhost/" + std::string(32, 'e'), {}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.bytes(), "asset not found");
  EXPECT_EQ(missing.header("cache-control"), "no-store");
}

TEST_F(AssetHandler, RefusedWhileARestoreRuns) {
  ASSERT_TRUE(harness_.app->manage(paths_));
  publish_database();
  auto restore = harness_.app->session().begin_restore(std::nullopt);
  ASSERT_TRUE(restore) << restore.error();
  const Response during = ask();
  EXPECT_EQ(during.status, 503);
  EXPECT_EQ(during.header("cache-control"), "no-store");
  ASSERT_TRUE(std::move(*restore).finish(false));
  EXPECT_EQ(ask().status, 200);
}

}  // namespace
}  // namespace varnel::platform::asset_protocol
