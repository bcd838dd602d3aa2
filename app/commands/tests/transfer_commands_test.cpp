#include "app/commands/transfer_commands.hpp"

#include <gtest/gtest.h>

#include "app/commands/tests/command_harness.hpp"
#include "app/foundation/base64.hpp"
#include "app/foundation/json.hpp"
#include "app/transfers/tests/transfer_test_support.hpp"
#include "app/platform/runtime.hpp"
#include "app/transfers/kinds.hpp"
#include "study/content/occlusion/canonical_image.hpp"

namespace varnel::app::commands {
namespace {

using testing::CommandHarness;
using testing::error_code;
namespace occlusion = study::cards::questions::occlusion;

class TransferCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto database = std::make_shared<library::Database>(std::move(
        *library::Database::open(library_.paths().database_file())));
    ASSERT_TRUE(harness_.app->manage(database));
    ASSERT_TRUE(harness_.app->manage(std::make_shared<platform::AppPaths>(library_.paths())));
    auto runtime = std::make_shared<platform::PlatformRuntime>();
    runtime->external_files = port_;
    ASSERT_TRUE(harness_.app->manage(runtime));
    ASSERT_TRUE(harness_.app->manage(std::make_shared<platform::ShellHandle>()));
  }

  CallOutcome call(const std::string& name, json::Value input) {
    return harness_.call(name, {{"input", std::move(input)}, {"libraryGeneration", 0}});
  }

  transfers::testing::Library library_;
  std::shared_ptr<transfers::testing::HandingPort> port_ = std::make_shared<transfers::testing::HandingPort>();
  CommandHarness harness_{{}, register_transfer_commands};
};

std::string small_png() {
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 0x7f);
  return *occlusion::encode_png_with_quality(pixels.data(), 16, 16, occlusion::PngCompression::kDefault,
                                             occlusion::PngFilter::kNone);
}

TEST_F(TransferCommands, ChunkedUploadThroughTheRouterStagesOnceAndReplays) {
  const std::string png = small_png();
  const std::string id(32, 'c');
  const std::size_t half = png.size() / 2;
  auto chunk = [&](std::size_t offset, std::size_t length, bool final_chunk) {
    return call("stage_image_collection_file_chunk",
                {{"operationId", id}, {"displayName", "drop.png"},
                 {"totalBytes", static_cast<std::int64_t>(png.size())},
                 {"offset", static_cast<std::int64_t>(offset)},
                 {"dataBase64", encode_base64(png.substr(offset, length))},
                 {"finalChunk", final_chunk}});
  };
  auto first = chunk(0, half, false);
  ASSERT_TRUE(first.resolved) << first.value.dump();
  EXPECT_EQ(first.value, nullptr);
  auto last = chunk(half, png.size() - half, true);
  ASSERT_TRUE(last.resolved) << last.value.dump();
  EXPECT_EQ(last.value["id"], id);
  EXPECT_EQ(last.value["detectedKind"], "png");
  EXPECT_EQ(last.value["sha256"], json::sha256_hex(png));
  auto again = chunk(0, half, false);
  ASSERT_TRUE(again.resolved);
  EXPECT_EQ(again.value, last.value);

  auto released = call("release_staged_external_import", {{"stagedFileId", id}});
  ASSERT_TRUE(released.resolved) << released.value.dump();
  EXPECT_EQ(released.value, nullptr);
  EXPECT_TRUE(library_.import_files().empty());
}

TEST_F(TransferCommands, ArgumentsAreDecodedStrictlyAndRefusalsKeepTheirCodes) {
  auto extra = call("stage_image_collection_file",
                    {{"operationId", std::string(32, 'a')}, {"displayName", "a.png"},
                     {"dataBase64", "AAAA"}, {"extra", 1}});
  EXPECT_FALSE(extra.resolved);
  EXPECT_EQ(error_code(extra), "");
  auto invalid = call("stage_image_collection_file",
                      {{"operationId", std::string(32, 'a')}, {"displayName", "a.png"}, {"dataBase64", "A==="}});
  EXPECT_EQ(error_code(invalid), "invalid_image_upload");
  EXPECT_EQ(error_code(call("release_prepared_export", {{"preparedExportId", "ABC"}})), "invalid_identifier");

  auto listed = harness_.call("list_incoming_shares", {{"libraryGeneration", 0}});
  ASSERT_TRUE(listed.resolved) << listed.value.dump();
  EXPECT_EQ(listed.value, json::Value::array());
  EXPECT_EQ(error_code(call("stage_incoming_share", {{"token", std::string(32, 'a')},
                                                     {"operationId", std::string(32, 'b')}})),
            "incoming_share_unavailable");
  EXPECT_EQ(error_code(call("dismiss_incoming_share", {{"token", std::string(32, 'A')}})),
            "invalid_incoming_share");
  EXPECT_TRUE(call("dismiss_incoming_share", {{"token", std::string(32, 'a')}}).resolved);
}

TEST_F(TransferCommands, APreparedExportIsSavedThroughThePort) {
  const std::string id(32, '5');
  const std::string path = "transfers/exports/" + id + ".pdf";
  transfers::testing::write_file(library_.root() / path, "%PDF-1.7 guide");
  library_.sql("INSERT INTO prepared_exports (id, operation_id, purpose, suggested_filename, media_type, "
               "byte_size, sha256, relative_path, state, summary_json, created_at, updated_at, expires_at) "
               "VALUES ('" + id + "', '" + id + "', 'study_guide_pdf', 'guide.pdf', 'application/pdf', 14, '" +
               json::sha256_hex("%PDF-1.7 guide") + "', '" + path + "', 'prepared', '{}', 1, 1, 2)");
  auto closed = call("stream_publish_prepared_export", {{"preparedExportId", id}});
  ASSERT_TRUE(closed.resolved) << closed.value.dump();
  EXPECT_EQ(closed.value, nullptr);
  port_->save_to = library_.outside() / "guide.pdf";
  auto saved = call("stream_publish_prepared_export", {{"preparedExportId", id}});
  ASSERT_TRUE(saved.resolved) << saved.value.dump();
  EXPECT_EQ(saved.value["preparedExportId"], id);
  EXPECT_EQ(saved.value["destinationKind"], "desktop_file");
  EXPECT_EQ(transfers::testing::read_file(*port_->save_to), "%PDF-1.7 guide");
}

TEST_F(TransferCommands, PicksGoThroughThePortOnceAndReplay) {
  const auto pdf = library_.outside() / "notes.pdf";
  transfers::testing::write_file(pdf, "%PDF-1.7 notes");
  port_->sources = {{pdf, "notes.pdf", std::nullopt}, {pdf, "copy.pdf", std::nullopt}};
  const std::string id(32, 'd');
  const json::Value input = {{"operationId", id}, {"purpose", "pdf_document"}};
  auto single = call("stream_select_and_stage_external_import", input);
  ASSERT_TRUE(single.resolved) << single.value.dump();
  EXPECT_EQ(single.value["id"], id);
  EXPECT_EQ(single.value["detectedKind"], "pdf");
  EXPECT_EQ(call("stream_select_and_stage_external_import", input).value, single.value);

  const json::Value several = {{"operationId", std::string(32, 'e')}, {"purpose", "pdf_document"}};
  auto many = call("stream_select_and_stage_external_imports", several);
  ASSERT_TRUE(many.resolved) << many.value.dump();
  ASSERT_EQ(many.value["files"].size(), 2u);
  EXPECT_EQ(many.value["files"][1]["id"], transfers::file_operation_id(std::string(32, 'e'), 1));
  EXPECT_EQ(call("stream_select_and_stage_external_imports", several).value, many.value);
  EXPECT_EQ(port_->dialogs, 2);

  EXPECT_EQ(error_code(call("stream_select_and_stage_external_import",
                            {{"operationId", "x"}, {"purpose", "pdf_document"}})),
            "invalid_identifier");
  auto bad_purpose = call("stream_select_and_stage_external_import", {{"operationId", id}, {"purpose", "Image"}});
  EXPECT_FALSE(bad_purpose.resolved);
  port_->sources.clear();
  auto cancelled = call("stream_select_and_stage_external_import",
                        {{"operationId", std::string(32, 'f')}, {"purpose", "pdf_document"}});
  ASSERT_TRUE(cancelled.resolved);
  EXPECT_EQ(cancelled.value, nullptr);
}

}  // namespace
}  // namespace varnel::app::commands
