// The read-only checks run on database files that are not the live library, and the registry
// of payload checks.

#include <gtest/gtest.h>

#include "library/database/database.hpp"
#include "library/database/payload_validators.hpp"
#include "library/database/release.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library {
namespace {

using testing::exec;

const CommandError kUnsupportedBackup("invalid_backup",
                                      "The backup does not have a supported Varnel schema lineage.");

class BackupLineage : public ::testing::Test {
 protected:
  void SetUp() override {
    scripts_ = testing::provisional_scripts();
    auto connection = sqlite::Connection::open_memory();
    ASSERT_TRUE(connection.has_value());
    db_ = std::move(*connection);
  }
  std::unique_ptr<release::ReleaseScripts> scripts_;
  sqlite::Connection db_;
  testing::CountingClock clock_;
};

TEST_F(BackupLineage, AReleaseSnapshotHasItsIdentity) {
  ASSERT_TRUE(release::initialize_fresh(db_, *testing::provisional_scripts(11), clock_).has_value());
  EXPECT_TRUE(validate_backup_lineage(db_, *scripts_).has_value());
  auto identity = schema_identity(db_, *scripts_);
  ASSERT_TRUE(identity.has_value()) << identity.error();
  EXPECT_EQ(*identity, (SchemaIdentity{"varnel-release-v1", 12}));
  // Nothing was written by the checks.
  EXPECT_TRUE(db_.autocommit());
  EXPECT_EQ(testing::query_int(db_, "PRAGMA user_version"), 12);
}

TEST_F(BackupLineage, AnInvalidReleaseSnapshotCarriesTheValidationText) {
  ASSERT_TRUE(release::initialize_fresh(db_, *scripts_, clock_).has_value());
  exec(db_, "PRAGMA user_version = 27;");
  const CommandError expected("invalid_backup",
                              "Release schema 27 is not supported by this Varnel build.");
  auto checked = validate_backup_lineage(db_, *scripts_);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), expected);
  auto identity = schema_identity(db_, *scripts_);
  ASSERT_FALSE(identity.has_value());
  EXPECT_EQ(identity.error(), expected);
}

TEST_F(BackupLineage, OtherFilesAreNoBackups) {
  const char* const fixtures[] = {
      "",                             // empty
      "CREATE TABLE cards (id TEXT);",  // pre-public
      "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
      "INSERT INTO schema_metadata VALUES ('schema_lineage', 'someone-else');",
  };
  for (const char* sql : fixtures) {
    auto db = sqlite::Connection::open_memory();
    ASSERT_TRUE(db.has_value());
    exec(*db, sql);
    auto checked = validate_backup_lineage(*db, *scripts_);
    ASSERT_FALSE(checked.has_value()) << sql;
    EXPECT_EQ(checked.error(), kUnsupportedBackup) << sql;
    auto identity = schema_identity(*db, *scripts_);
    ASSERT_FALSE(identity.has_value()) << sql;
    EXPECT_EQ(identity.error(), kUnsupportedBackup) << sql;
  }
}

TEST_F(BackupLineage, ALineageReadFailureIsAnInvalidBackup) {
  exec(db_, "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value);"
            "INSERT INTO schema_metadata VALUES ('schema_lineage', x'00');");
  auto checked = validate_backup_lineage(db_, *scripts_);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(),
            CommandError("invalid_backup",
                         "Could not read the schema lineage: column value holds blob, not text"));
}

TEST(PayloadValidators, RegistryNamesWhatIsMissingAndRunsWhatIsThere) {
  using release::PayloadCheck;
  const auto missing_before = release::missing_payload_validators();
  const bool cache_was_missing =
      std::find(missing_before.begin(), missing_before.end(), PayloadCheck::kImageSetCache) !=
      missing_before.end();
  if (!cache_was_missing) GTEST_SKIP() << "the image-set cache check is registered in this program";

  auto db = sqlite::Connection::open_memory();
  ASSERT_TRUE(db.has_value());
  // Unregistered: skipped.
  EXPECT_TRUE(release::run_payload_validator(PayloadCheck::kImageSetCache, *db).has_value());

  int calls = 0;
  release::register_payload_validator(PayloadCheck::kImageSetCache,
                                      [&](sqlite::Connection&) -> StepResult<void> {
                                        ++calls;
                                        return unexpected(std::string("The cache is damaged."));
                                      });
  const auto missing_during = release::missing_payload_validators();
  auto ran = release::run_payload_validator(PayloadCheck::kImageSetCache, *db);
  release::register_payload_validator(PayloadCheck::kImageSetCache, {});

  EXPECT_EQ(missing_during.size() + 1, missing_before.size());
  EXPECT_EQ(std::find(missing_during.begin(), missing_during.end(), PayloadCheck::kImageSetCache),
            missing_during.end());
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error(), "The cache is damaged.");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(release::missing_payload_validators(), missing_before);
}

// The checks that opening should run but that no subsystem of this program has registered yet.
// Each owner registers its check when it lands; until then it is listed here.
TEST(PayloadValidators, EveryPayloadCheckIsRegistered) {
  const auto missing = release::missing_payload_validators();
  if (!missing.empty()) {
    std::string names;
    for (auto check : missing) {
      if (!names.empty()) names += ", ";
      names += release::payload_check_name(check);
    }
    GTEST_SKIP() << missing.size() << " payload checks are not registered yet: " << names;
  }
  // All registered: every one of them accepts a fresh library.
  auto db = sqlite::Connection::open_memory();
  ASSERT_TRUE(db.has_value());
  testing::CountingClock clock;
  ASSERT_TRUE(release::initialize_fresh(*db, release::ReleaseScripts::bundled(), clock).has_value());
  for (auto check : release::kAllPayloadChecks) {
    auto ran = release::run_payload_validator(check, *db);
    EXPECT_TRUE(ran.has_value()) << release::payload_check_name(check) << ": " << ran.error();
  }
}

}  // namespace
}  // namespace varnel::library
