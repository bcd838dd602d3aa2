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
  ASSERT_TRUE(release::initialize_fresh(db_, *testing::provisional_scripts(11), clock_, release::PayloadValidators::none()).has_value());
  EXPECT_TRUE(validate_backup_lineage(db_, release::PayloadValidators::none(), *scripts_).has_value());
  auto identity = schema_identity(db_, release::PayloadValidators::none(), *scripts_);
  ASSERT_TRUE(identity.has_value()) << identity.error();
  EXPECT_EQ(*identity, (SchemaIdentity{"varnel-release-v1", 12}));
  // Nothing was written by the checks.
  EXPECT_TRUE(db_.autocommit());
  EXPECT_EQ(testing::query_int(db_, "PRAGMA user_version"), 12);
}

TEST_F(BackupLineage, AnInvalidReleaseSnapshotCarriesTheValidationText) {
  ASSERT_TRUE(release::initialize_fresh(db_, *scripts_, clock_, release::PayloadValidators::none()).has_value());
  exec(db_, "PRAGMA user_version = 27;");
  const CommandError expected("invalid_backup",
                              "Release schema 27 is not supported by this Varnel build.");
  auto checked = validate_backup_lineage(db_, release::PayloadValidators::none(), *scripts_);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), expected);
  auto identity = schema_identity(db_, release::PayloadValidators::none(), *scripts_);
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
    auto checked = validate_backup_lineage(*db, release::PayloadValidators::none(), *scripts_);
    ASSERT_FALSE(checked.has_value()) << sql;
    EXPECT_EQ(checked.error(), kUnsupportedBackup) << sql;
    auto identity = schema_identity(*db, release::PayloadValidators::none(), *scripts_);
    ASSERT_FALSE(identity.has_value()) << sql;
    EXPECT_EQ(identity.error(), kUnsupportedBackup) << sql;
  }
}

TEST_F(BackupLineage, ALineageReadFailureIsAnInvalidBackup) {
  exec(db_, "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value);"
            "INSERT INTO schema_metadata VALUES ('schema_lineage', x'00');");
  auto checked = validate_backup_lineage(db_, release::PayloadValidators::none(), *scripts_);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(),
            CommandError("invalid_backup",
                         "Could not read the schema lineage: column value holds blob, not text"));
}

TEST(PayloadValidators, ASetNamesWhatIsMissingAndRunsWhatIsThere) {
  using release::PayloadCheck;
  release::PayloadValidators payloads;
  EXPECT_EQ(payloads.missing(), std::vector<PayloadCheck>(release::kAllPayloadChecks.begin(),
                                                          release::kAllPayloadChecks.end()));

  auto db = sqlite::Connection::open_memory();
  ASSERT_TRUE(db.has_value());
  // Not installed: skipped.
  EXPECT_TRUE(payloads.run(PayloadCheck::kImageSetCache, *db).has_value());

  int calls = 0;
  payloads.install(PayloadCheck::kImageSetCache, [&](sqlite::Connection&) -> StepResult<void> {
    ++calls;
    return unexpected(std::string("The cache is damaged."));
  });
  const auto missing_during = payloads.missing();
  auto ran = payloads.run(PayloadCheck::kImageSetCache, *db);
  EXPECT_EQ(missing_during.size() + 1, release::kAllPayloadChecks.size());
  EXPECT_EQ(std::find(missing_during.begin(), missing_during.end(), PayloadCheck::kImageSetCache),
            missing_during.end());
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error(), "The cache is damaged.");
  EXPECT_EQ(calls, 1);
  // Another set, like the empty one, does not see it.
  EXPECT_TRUE(release::PayloadValidators::none().run(PayloadCheck::kImageSetCache, *db).has_value());

  payloads.install(PayloadCheck::kImageSetCache, {});
  EXPECT_EQ(payloads.missing().size(), release::kAllPayloadChecks.size());
}

}  // namespace
}  // namespace varnel::library
