#include "app/transfers/recovery.hpp"

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "app/transfers/kinds.hpp"
#include "app/transfers/tests/transfer_test_support.hpp"
#include "app/transfers/transfer_files.hpp"

namespace varnel::transfers {
namespace {

using testing::Library;
using testing::read_file;
using testing::write_file;

const std::string kBytes = "%PDF-1.4 recorded content";

enum class OnDisk { Complete, PartialOnly, Missing, Longer, Altered };

struct Seeded {
  std::string id;
  std::string state;
  OnDisk disk;
};

void seed_import(Library& library, const Seeded& row, std::int64_t expires_at = 9'000'000'000'000) {
  const std::string final_path = import_relative_path(row.id, "pdf");
  library.sql("INSERT INTO staged_external_imports (id, operation_id, purpose, detected_kind, "
              "display_name, media_type, byte_size, sha256, relative_path, state, created_at, "
              "updated_at, expires_at) VALUES ('" + row.id + "', '" + row.id + "', 'document', "
              "'pdf', 'a.pdf', 'application/pdf', " + std::to_string(kBytes.size()) + ", '" +
              json::sha256_hex(kBytes) + "', '" + final_path + "', '" + row.state + "', 1, 1, " +
              std::to_string(expires_at) + ")");
  std::string altered = kBytes;
  altered.back() ^= 1;
  switch (row.disk) {
    case OnDisk::Complete: write_file(library.root() / final_path, kBytes); break;
    case OnDisk::PartialOnly: write_file(library.root() / partial_relative_path(row.id), kBytes); break;
    case OnDisk::Missing: break;
    case OnDisk::Longer: write_file(library.root() / final_path, kBytes + "x"); break;
    case OnDisk::Altered: write_file(library.root() / final_path, altered); break;
  }
}

Result<void> start_up(Library& library) {
  VARNEL_TRY(reconcile_interrupted_staging(library.database(), library.paths(), library.clock()));
  return reconcile_transfer_area(library.database(), library.paths(), library.clock());
}

// Rows in every state with their file complete, only partial, missing, grown or altered; unknown
// files, a subfolder and a link in the transfer folders; files elsewhere that must stay.
TEST(TransferRecovery, EveryStateAndFileConditionSettlesWithoutLosingReferencedFiles) {
  Library library;
  library.set_now(2'000'000'000'000);
  struct Expected {
    std::string state;
    bool final_kept;  // the complete file (with the recorded bytes) is in place afterwards
  };
  const std::vector<std::string> states = {"staging", "staged", "consumed", "released", "failed"};
  const std::vector<OnDisk> disks = {OnDisk::Complete, OnDisk::PartialOnly, OnDisk::Missing,
                                     OnDisk::Longer, OnDisk::Altered};
  // Expected outcome per state (rows) and file condition (columns, in the order of `disks`).
  const std::vector<std::vector<Expected>> expected = {
      /* staging  */ {{"staged", true}, {"staged", true}, {"failed", false}, {"failed", false}, {"failed", false}},
      /* staged   */ {{"staged", true}, {"failed", false}, {"failed", false}, {"staged", false}, {"staged", false}},
      /* consumed */ {{"consumed", true}, {"failed", false}, {"failed", false}, {"consumed", false}, {"consumed", false}},
      /* released */ {{"released", false}, {"released", false}, {"released", false}, {"released", false}, {"released", false}},
      /* failed   */ {{"failed", true}, {"failed", false}, {"failed", false}, {"failed", false}, {"failed", false}},
  };
  std::vector<std::tuple<Seeded, Expected>> rows;
  for (std::size_t s = 0; s < states.size(); ++s) {
    for (std::size_t d = 0; d < disks.size(); ++d) {
      Seeded row{file_operation_id("recovery", s * 10 + d), states[s], disks[d]};
      seed_import(library, row);
      rows.emplace_back(row, expected[s][d]);
    }
  }
  // An expired staged import goes; an expired consumed one stays.
  const Seeded expired{file_operation_id("expired", 0), "staged", OnDisk::Complete};
  const Seeded expired_consumed{file_operation_id("expired", 1), "consumed", OnDisk::Complete};
  seed_import(library, expired, 1'000);
  seed_import(library, expired_consumed, 1'000);
  // A row whose stored path leaves its folder is failed and never followed.
  library.sql("INSERT INTO staged_external_imports (id, operation_id, purpose, detected_kind, "
              "display_name, media_type, byte_size, sha256, relative_path, state, created_at, "
              "updated_at, expires_at) VALUES ('" + std::string(32, 'e') + "', '" + std::string(32, 'e') +
              "', 'image', 'png', 'x.png', 'image/png', 5, '" + std::string(64, '0') +
              "', 'assets/images/keep.png', 'staged', 1, 1, 1)");
  // Exports: one current, one expired, one whose file is gone, one pointing outside its folder.
  auto seed_export = [&](const std::string& id, const std::string& path, const std::string& state,
                         std::int64_t expires_at) {
    library.sql("INSERT INTO prepared_exports (id, operation_id, purpose, suggested_filename, media_type, "
                "byte_size, sha256, relative_path, state, summary_json, created_at, updated_at, expires_at) "
                "VALUES ('" + id + "', '" + id + "', 'veruzirav', 'deck.veruzirav', 'application/x', 3, '" +
                std::string(64, '0') + "', '" + path + "', '" + state + "', '{}', 1, 1, " +
                std::to_string(expires_at) + ")");
  };
  const std::string current_export(32, '1'), expired_export(32, '2'), gone_export(32, '3'), outside_export(32, '4');
  seed_export(current_export, "transfers/exports/" + current_export + ".veruzirav", "prepared", 9'000'000'000'000);
  seed_export(expired_export, "transfers/exports/" + expired_export + ".veruzirav", "published", 1'000);
  seed_export(gone_export, "transfers/exports/" + gone_export + ".veruzirav", "prepared", 9'000'000'000'000);
  seed_export(outside_export, "assets/images/keep.png", "prepared", 1'000);
  write_file(library.root() / ("transfers/exports/" + current_export + ".veruzirav"), "abc");
  write_file(library.root() / ("transfers/exports/" + expired_export + ".veruzirav"), "abc");

  // Unknown files in the folders, a subfolder, a link to something outside, and files elsewhere.
  write_file(library.root() / "transfers/imports/stray.bin", "stray");
  write_file(library.root() / "transfers/exports/stray.bin", "stray");
  write_file(library.root() / "transfers/imports/sub/inner.bin", "inner");
  write_file(library.outside() / "outside.bin", "outside");
  std::filesystem::create_symlink(library.outside() / "outside.bin",
                                  library.root() / "transfers/imports/link.bin");
  write_file(library.root() / "assets/images/keep.png", "image");

  for (int run = 0; run < 2; ++run) {
    auto done = start_up(library);
    ASSERT_TRUE(done) << done.error();
    for (const auto& [row, want] : rows) {
      const std::string label = row.state + "/" + std::to_string(static_cast<int>(row.disk)) + " run " +
                                std::to_string(run);
      EXPECT_EQ(library.state_of(row.id), want.state) << label;
      const auto final_file = library.root() / import_relative_path(row.id, "pdf");
      if (want.final_kept) {
        EXPECT_EQ(read_file(final_file), kBytes) << label;
      }
      // A usable row always keeps its file: nothing a row still references is lost.
      if (want.state == "staged" || want.state == "consumed") {
        EXPECT_TRUE(std::filesystem::exists(final_file)) << label;
      }
      if (want.state == "released") {
        EXPECT_FALSE(std::filesystem::exists(final_file)) << label;
      }
    }
    EXPECT_EQ(library.state_of(expired.id), "released");
    EXPECT_FALSE(std::filesystem::exists(library.root() / import_relative_path(expired.id, "pdf")));
    EXPECT_EQ(library.state_of(expired_consumed.id), "consumed");
    EXPECT_TRUE(std::filesystem::exists(library.root() / import_relative_path(expired_consumed.id, "pdf")));
    EXPECT_EQ(library.state_of(std::string(32, 'e')), "failed");

    EXPECT_EQ((library.rows<std::string, std::string>("SELECT id, state FROM prepared_exports ORDER BY id")),
              (std::vector<std::tuple<std::string, std::string>>{{current_export, "prepared"},
                                                                 {expired_export, "released"},
                                                                 {gone_export, "failed"},
                                                                 {outside_export, "released"}}));
    EXPECT_TRUE(std::filesystem::exists(library.root() / ("transfers/exports/" + current_export + ".veruzirav")));
    EXPECT_FALSE(std::filesystem::exists(library.root() / ("transfers/exports/" + expired_export + ".veruzirav")));

    EXPECT_FALSE(std::filesystem::exists(library.root() / "transfers/imports/stray.bin"));
    EXPECT_FALSE(std::filesystem::exists(library.root() / "transfers/exports/stray.bin"));
    EXPECT_FALSE(std::filesystem::is_symlink(library.root() / "transfers/imports/link.bin"));
    EXPECT_EQ(read_file(library.root() / "transfers/imports/sub/inner.bin"), "inner");
    EXPECT_EQ(read_file(library.outside() / "outside.bin"), "outside");
    EXPECT_EQ(read_file(library.root() / "assets/images/keep.png"), "image");
  }
}

TEST(TransferRecovery, UnknownKindsAndForeignPathsOfInterruptedRowsFail) {
  Library library;
  const std::string docx(32, 'd'), jpeg(32, 'c');
  library.sql("INSERT INTO staged_external_imports (id, operation_id, purpose, detected_kind, display_name, "
              "media_type, byte_size, sha256, relative_path, state, created_at, updated_at, expires_at) VALUES "
              "('" + docx + "', '" + docx + "', 'document', 'docx', 'a', 'x', 1, '" + std::string(64, '0') +
              "', 'transfers/imports/" + docx + ".docx', 'staging', 1, 1, 9000000000000), "
              "('" + jpeg + "', '" + jpeg + "', 'image', 'jpeg', 'a', 'x', 1, '" + std::string(64, '0') +
              "', 'transfers/imports/" + jpeg + ".jpeg', 'staging', 1, 1, 9000000000000)");
  write_file(library.root() / ("transfers/imports/" + jpeg + ".jpeg"), "j");
  ASSERT_TRUE(reconcile_interrupted_staging(library.database(), library.paths(), library.clock()));
  EXPECT_EQ(library.state_of(docx), "failed");
  EXPECT_EQ(library.state_of(jpeg), "failed");
  // The interrupted-staging step leaves a foreign-named file alone; the folder sweep removes it.
  EXPECT_TRUE(std::filesystem::exists(library.root() / ("transfers/imports/" + jpeg + ".jpeg")));
  ASSERT_TRUE(reconcile_transfer_area(library.database(), library.paths(), library.clock()));
  EXPECT_TRUE(library.import_files().empty());

  library.sql("UPDATE staged_external_imports SET detected_kind = 'png', relative_path = 'x' WHERE id = '" + docx + "'");
  library.sql("PRAGMA ignore_check_constraints = ON");
  library.sql("UPDATE staged_external_imports SET detected_kind = 'bmp', state = 'staged' WHERE id = '" + docx + "'");
  EXPECT_EQ(reconcile_transfer_area(library.database(), library.paths(), library.clock()).error().code,
            "invalid_external_file_kind");
}

TEST(TransferRecovery, AFailingClockChangesNothing) {
  Library library;
  seed_import(library, {std::string(32, 'a'), "staging", OnDisk::PartialOnly});
  const Clock broken = []() -> UtcMillis { return Unexpected<std::string>{"clock broke"}; };
  EXPECT_EQ(reconcile_interrupted_staging(library.database(), library.paths(), broken).error(),
            CommandError("invalid_system_clock", "clock broke"));
  EXPECT_EQ(reconcile_transfer_area(library.database(), library.paths(), broken).error().code,
            "invalid_system_clock");
  EXPECT_EQ(library.state_of(std::string(32, 'a')), "staging");
  EXPECT_EQ(library.import_files(), (std::vector<std::string>{std::string(32, 'a') + ".partial"}));
}

}  // namespace
}  // namespace varnel::transfers
