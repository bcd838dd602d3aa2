#include "app/transfers/staged_imports.hpp"

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "app/transfers/tests/transfer_test_support.hpp"
#include "app/transfers/transfer_files.hpp"

namespace varnel::transfers {
namespace {

using testing::Library;
using testing::write_file;

constexpr std::string_view kId = "00000000000000000000000000000001";
const std::string kBytes = "%PDF-1.7 staged";

// One staged row for a file of kBytes, written with the given columns.
void seed(Library& library, std::string_view id, std::string_view purpose, std::string_view kind,
          std::string_view state, std::string_view relative_path, bool write = true) {
  library.sql("INSERT INTO staged_external_imports (id, operation_id, purpose, detected_kind, "
              "display_name, media_type, byte_size, sha256, relative_path, state, created_at, "
              "updated_at, expires_at) VALUES ('" + std::string(id) + "', '" + std::string(id) +
              "', '" + std::string(purpose) + "', '" + std::string(kind) + "', 'notes.pdf', "
              "'application/pdf', " + std::to_string(kBytes.size()) + ", '" +
              json::sha256_hex(kBytes) + "', '" + std::string(relative_path) + "', '" +
              std::string(state) + "', 10, 10, 20)");
  if (write) write_file(library.root() / relative_path, kBytes);
}

struct Answer {
  std::string value;
  bool operator==(const Answer&) const = default;
};
constexpr auto json_record(json::Tag<Answer>) {
  return json::record<Answer>("Answer", json::required("value", &Answer::value));
}

Result<ResolvedStagedImport> resolve(Library& library, std::string_view id,
                                     ExternalImportPurpose purpose = ExternalImportPurpose::Document,
                                     std::vector<ExternalFileKind> kinds = {ExternalFileKind::Pdf}) {
  return library.database().with_connection([&](library::sqlite::Connection& connection) {
    return resolve_staged_import(connection, library.paths(), id, purpose, kinds);
  });
}

TEST(StagedImports, ResolutionChecksInItsOrder) {
  Library library;
  const std::string pdf_path = "transfers/imports/" + std::string(kId) + ".pdf";
  seed(library, kId, "document", "pdf", "staged", pdf_path);
  auto resolved = resolve(library, kId);
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(resolved->path, library.root() / pdf_path);
  EXPECT_EQ(resolved->display_name, "notes.pdf");

  struct Case {
    std::string id, purpose, kind, state, relative;
    ExternalImportPurpose asked;
    std::string code, message;
    bool write = true;
  };
  const std::vector<Case> cases = {
      {"0000000000000000000000000000002", "document", "pdf", "staged", "", ExternalImportPurpose::Document,
       "invalid_identifier", "The staged file identifier is invalid.", false},
      {"0000000000000000000000000000000g", "document", "pdf", "staged", "", ExternalImportPurpose::Document,
       "invalid_identifier", "The staged file identifier is invalid.", false},
      {"00000000000000000000000000000003", "image", "pdf", "staged", "transfers/imports/00000000000000000000000000000003.pdf",
       ExternalImportPurpose::Document, "external_file_purpose_mismatch",
       "The staged file was selected for a different operation."},
      {"00000000000000000000000000000004", "document", "docx", "staged", "transfers/imports/00000000000000000000000000000004.docx",
       ExternalImportPurpose::Document, "external_file_type_mismatch",
       "The staged file is not a supported type for this operation."},
      {"00000000000000000000000000000005", "document", "pdf", "staging", "transfers/imports/00000000000000000000000000000005.pdf",
       ExternalImportPurpose::Document, "external_file_unavailable", "The staged file is no longer available."},
      {"00000000000000000000000000000006", "document", "pdf", "released", "transfers/imports/00000000000000000000000000000006.pdf",
       ExternalImportPurpose::Document, "external_file_unavailable", "The staged file is no longer available."},
      {"00000000000000000000000000000007", "image", "jpeg", "staged", "transfers/imports/00000000000000000000000000000007.jpeg",
       ExternalImportPurpose::Image, "invalid_external_file_path",
       "The staged file path does not match its transfer identity."},
      {"00000000000000000000000000000008", "document", "pdf", "staged", "transfers/imports/00000000000000000000000000000008.pdf",
       ExternalImportPurpose::Document, "external_file_missing", "The managed transfer file is missing.", false},
  };
  for (const auto& c : cases) {
    if (!c.relative.empty()) seed(library, c.id, c.purpose, c.kind, c.state, c.relative, c.write);
    auto refused = resolve(library, c.id, c.asked, {ExternalFileKind::Pdf, ExternalFileKind::Jpeg});
    ASSERT_FALSE(refused) << c.id;
    EXPECT_EQ(refused.error(), CommandError(c.code, c.message)) << c.id;
  }
  EXPECT_EQ(resolve(library, "000000000000000000000000000000ff").error(),
            CommandError("external_file_not_found", "The staged file is no longer available."));
  // A file one byte shorter than recorded.
  write_file(library.root() / pdf_path, kBytes.substr(1));
  EXPECT_EQ(resolve(library, kId).error().message,
            "The managed transfer file no longer matches its recorded size.");
}

TEST(StagedImports, ConsumptionStoresTheResultOnceAndReplaysIt) {
  Library library;
  const std::string path = "transfers/imports/" + std::string(kId) + ".pdf";
  seed(library, kId, "document", "pdf", "staged", path);
  auto run = [&](auto&& body) { return library.database().with_connection(body); };
  auto none = run([&](library::sqlite::Connection& c) { return consumed_import_result<Answer>(c, kId); });
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  ASSERT_TRUE(run([&](library::sqlite::Connection& c) { return mark_import_consumed(c, kId, Answer{"first"}, 100); }));
  ASSERT_TRUE(run([&](library::sqlite::Connection& c) { return mark_import_consumed(c, kId, Answer{"second"}, 200); }));
  auto stored = run([&](library::sqlite::Connection& c) { return consumed_import_result<Answer>(c, kId); });
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, Answer{"second"});
  EXPECT_EQ((library.rows<std::int64_t, std::int64_t>(
                "SELECT consumed_at, updated_at FROM staged_external_imports")),
            (std::vector<std::tuple<std::int64_t, std::int64_t>>{{100, 200}}));
  // A consumed import whose file is present still resolves.
  EXPECT_TRUE(resolve(library, kId));

  for (std::string_view state : {"released", "failed", "staging"}) {
    library.sql("UPDATE staged_external_imports SET state = '" + std::string(state) + "'");
    auto refused = run([&](library::sqlite::Connection& c) { return mark_import_consumed(c, kId, Answer{"x"}, 300); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), CommandError("external_file_state_changed",
                                            "The staged file changed before its import could be committed."));
  }
  // A stored text that is not the result type is a serialisation error.
  library.sql("UPDATE staged_external_imports SET state = 'consumed', result_json = '[1]'");
  auto broken = run([&](library::sqlite::Connection& c) { return consumed_import_result<Answer>(c, kId); });
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "serialization_error");
}

TEST(StagedImports, ReleaseDeletesFilesButKeepsConsumedImports) {
  Library library;
  const std::string staged_id = "000000000000000000000000000000a1";
  const std::string consumed_id = "000000000000000000000000000000a2";
  const std::string staging_id = "000000000000000000000000000000a3";
  for (const auto& [id, state] : std::vector<std::pair<std::string, std::string>>{
           {staged_id, "staged"}, {consumed_id, "consumed"}, {staging_id, "staging"}}) {
    seed(library, id, "document", "pdf", state, "transfers/imports/" + id + ".pdf", state != "staging");
  }
  write_file(library.root() / ("transfers/imports/" + staging_id + ".partial"), "part");
  library.set_now(5000);
  for (const auto& id : {staged_id, consumed_id, staging_id, std::string(32, 'f')}) {
    auto released = release_staged_external_import(library.database(), library.paths(), library.clock(),
                                                    ReleaseExternalImportInput{id});
    EXPECT_TRUE(released) << id << released.error();
  }
  EXPECT_EQ(library.state_of(staged_id), "released");
  EXPECT_EQ(library.state_of(consumed_id), "consumed");
  EXPECT_EQ(library.state_of(staging_id), "released");
  EXPECT_EQ(library.import_files(), (std::vector<std::string>{consumed_id + ".pdf"}));
  // Releasing again moves the time and still succeeds.
  library.set_now(6000);
  ASSERT_TRUE(release_staged_external_import(library.database(), library.paths(), library.clock(),
                                             ReleaseExternalImportInput{staged_id}));
  EXPECT_EQ((library.rows<std::int64_t>("SELECT released_at FROM staged_external_imports WHERE id = '" +
                                         staged_id + "'")),
            (std::vector<std::tuple<std::int64_t>>{{6000}}));
  EXPECT_EQ(release_staged_external_import(library.database(), library.paths(), library.clock(),
                                           ReleaseExternalImportInput{"abc"})
                .error()
                .code,
            "invalid_identifier");
}

TEST(StagedImports, ARowPathOutsideTheImportsFolderIsNeverDeleted) {
  Library library;
  const std::string id = "000000000000000000000000000000b1";
  write_file(library.root() / "assets/images/keep.png", "precious");
  seed(library, id, "image", "png", "staged", "assets/images/keep.png", false);
  ASSERT_TRUE(release_staged_external_import(library.database(), library.paths(), library.clock(),
                                             ReleaseExternalImportInput{id}));
  EXPECT_EQ(testing::read_file(library.root() / "assets/images/keep.png"), "precious");
}

}  // namespace
}  // namespace varnel::transfers
