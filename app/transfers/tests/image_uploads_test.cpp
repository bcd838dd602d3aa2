#include "app/transfers/image_uploads.hpp"

#include <random>

#include <gtest/gtest.h>

#include "app/foundation/base64.hpp"
#include "app/foundation/json.hpp"
#include "app/transfers/picked_files.hpp"
#include "app/transfers/tests/transfer_test_support.hpp"
#include "app/transfers/transfer_files.hpp"
#include "documents/assets/tests/recognition_test_support.hpp"
#include "study/content/occlusion/canonical_image.hpp"

namespace varnel::transfers {
namespace {

using testing::HandingPort;
using testing::Library;
using testing::read_file;
using testing::write_file;
namespace occlusion = study::cards::questions::occlusion;

constexpr std::string_view kId = "0123456789abcdef0123456789abcdef";

// A PNG of width × height pixels of seeded noise (noise does not compress, so the file is about
// width × height × 4 bytes).
std::string noise_png(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  std::mt19937 random(seed);
  for (auto& byte : pixels) byte = static_cast<std::uint8_t>(random());
  auto png = occlusion::encode_png_with_quality(pixels.data(), width, height,
                                                occlusion::PngCompression::kFast,
                                                occlusion::PngFilter::kNone);
  EXPECT_TRUE(png) << png.error();
  return png ? *png : std::string();
}

Result<std::optional<StagedExternalFileDto>> send_chunks(Library& library, std::string_view id,
                                                         std::string_view name,
                                                         std::string_view bytes,
                                                         std::size_t chunk_size) {
  std::optional<StagedExternalFileDto> last;
  for (std::size_t offset = 0; offset < bytes.size(); offset += chunk_size) {
    const std::string_view chunk = bytes.substr(offset, chunk_size);
    StageImageFileChunkInput input{std::string(id), std::string(name),
                                   static_cast<std::int64_t>(bytes.size()),
                                   static_cast<std::int64_t>(offset), encode_base64(chunk),
                                   offset + chunk.size() == bytes.size()};
    last = VARNEL_TRY(stage_image_chunk(library.database(), library.paths(), library.clock(), input));
  }
  return last;
}

TEST(ImageUploads, AWholeUploadIsStagedOnceAndReplayed) {
  Library library;
  const std::string png = noise_png(8, 8, 1);
  const StageImageFileInput input{std::string(kId), "  photo.png ", encode_base64(png)};
  auto first = stage_image(library.database(), library.paths(), library.clock(), input);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->detected_kind, ExternalFileKind::Png);
  EXPECT_EQ(first->display_name, "photo.png");
  EXPECT_EQ(first->sha256, json::sha256_hex(png));
  EXPECT_EQ(library.import_files(), (std::vector<std::string>{std::string(kId) + ".png"}));

  library.set_now(1'700'000'100'000);
  auto again = stage_image(library.database(), library.paths(), library.clock(), input);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);  // the stored expiry, not a new one

  const CommandError other("invalid_image_upload",
                           "This image-upload identity belongs to a different or expired selection.");
  const std::vector<StageImageFileInput> refused = {
      {std::string(kId), "photo.png", encode_base64(noise_png(8, 8, 2))},
      {std::string(kId), "other.png", encode_base64(png)},
  };
  for (const auto& retry : refused) {
    EXPECT_EQ(stage_image(library.database(), library.paths(), library.clock(), retry).error(), other);
  }
  library.set_now(first->expires_at);
  EXPECT_EQ(stage_image(library.database(), library.paths(), library.clock(), input).error(), other);
  // A consumed upload answers without its file.
  library.sql("UPDATE staged_external_imports SET state = 'consumed'");
  std::filesystem::remove(library.root() / import_relative_path(kId, "png"));
  EXPECT_TRUE(stage_image(library.database(), library.paths(), library.clock(), input));
  EXPECT_EQ(library.rows<std::int64_t>("SELECT count(*) FROM staged_external_imports"),
            (std::vector<std::tuple<std::int64_t>>{{1}}));
}

TEST(ImageUploads, RefusalsOfContentAndIdentity) {
  Library library;
  const std::string gif = read_file(documents::assets::testing::fixture_path("image.gif"));
  struct Case {
    StageImageFileInput input;
    CommandError error;
  };
  const std::vector<Case> cases = {
      {{"abc", "a.png", "AAAA"}, {"invalid_identifier", "The image upload identifier is invalid."}},
      {{std::string(kId), "a/b.png", "AAAA"}, {"invalid_image_upload", "The image filename is invalid."}},
      {{std::string(kId), "a.png", ""}, {"invalid_image_upload", "Use a nonempty still image no larger than 25 MB."}},
      {{std::string(kId), "a.png", "AAA"}, {"invalid_image_upload", "The image transfer is not valid base64."}},
      {{std::string(kId), "a.gif", encode_base64(gif)},
       {"invalid_image_upload", "Choose a PNG, JPEG, or WebP still image."}},
      {{std::string(kId), "a.txt", encode_base64("hello")}, {"unsupported_image", "Use a supported image file."}},
  };
  for (const auto& c : cases) {
    auto refused = stage_image(library.database(), library.paths(), library.clock(), c.input);
    ASSERT_FALSE(refused) << c.input.display_name;
    EXPECT_EQ(refused.error(), c.error) << c.input.display_name;
  }
  EXPECT_TRUE(library.import_files().empty());
}

TEST(ImageUploads, ChunksAppendCompareOverlapsAndFinishOnce) {
  Library library;
  const std::string png = noise_png(64, 64, 3);
  ASSERT_GT(png.size(), 3000u);
  auto chunk = [&](std::int64_t offset, std::size_t length, bool final_chunk,
                   std::string bytes = {}) {
    if (bytes.empty()) bytes = png.substr(static_cast<std::size_t>(offset), length);
    return stage_image_chunk(library.database(), library.paths(), library.clock(),
                             {std::string(kId), "chunked.png", static_cast<std::int64_t>(png.size()),
                              offset, encode_base64(bytes), final_chunk});
  };
  auto refused = [](const Result<std::optional<StagedExternalFileDto>>& r) {
    return r ? std::string("(accepted)") : r.error().message;
  };
  EXPECT_FALSE(*chunk(0, 1000, false));
  EXPECT_FALSE(*chunk(0, 1000, false));   // a retried chunk writes nothing
  EXPECT_FALSE(*chunk(500, 1000, false)); // overlaps the end: compared, the rest appended
  EXPECT_EQ(refused(chunk(2000, 100, false)), "The partial image upload has an invalid byte range.");
  std::string changed = png.substr(1000, 600);
  changed[0] ^= 1;
  EXPECT_EQ(refused(chunk(1000, 600, false, changed)),
            "This image-upload identity was retried with different bytes.");
  EXPECT_EQ(refused(chunk(1500, 500, true)),
            "The final image upload chunk arrived before all bytes were staged.");
  auto done = chunk(2000, png.size() - 2000, true);
  ASSERT_TRUE(done && *done) << refused(done);
  EXPECT_EQ((*done)->sha256, json::sha256_hex(png));
  EXPECT_EQ(library.import_files(), (std::vector<std::string>{std::string(kId) + ".png"}));
  // Any later chunk answers the record without decoding its data.
  auto late = stage_image_chunk(library.database(), library.paths(), library.clock(),
                                {std::string(kId), "chunked.png", static_cast<std::int64_t>(png.size()),
                                 0, "not base64!", false});
  ASSERT_TRUE(late && *late);
  EXPECT_EQ(**late, **done);
  EXPECT_EQ(refused(stage_image_chunk(library.database(), library.paths(), library.clock(),
                                      {std::string(kId), "renamed.png", static_cast<std::int64_t>(png.size()),
                                       0, "", false})),
            "This image-upload identity belongs to a different selection.");
}

TEST(ImageUploads, AnUploadInterruptedBeforeItsRowIsAdoptedOnlyWhenComplete) {
  Library library;
  const std::string png = noise_png(8, 8, 4);
  write_file(library.root() / import_relative_path(kId, "png"), png.substr(0, png.size() - 1));
  const StageImageFileInput input{std::string(kId), "p.png", encode_base64(png)};
  EXPECT_EQ(stage_image(library.database(), library.paths(), library.clock(), input).error().message,
            "The staged image no longer matches its upload.");
  write_file(library.root() / import_relative_path(kId, "png"), png);
  EXPECT_TRUE(stage_image(library.database(), library.paths(), library.clock(), input));
}

// A 25 MiB image picked through the file port and the same image uploaded in chunks, each
// replayed under its operation identifier: one row and one file per identifier.
TEST(ImageUploads, LargestImageThroughThePortAndInChunksReplaysToOneRowAndFile) {
  Library library;
  const std::string png = noise_png(2550, 2550, 5);
  ASSERT_GT(png.size(), 26'000'000u);
  ASSERT_LE(png.size(), 26'214'400u);
  const auto fixture = library.outside() / "large.png";
  write_file(fixture, png);

  HandingPort port;
  port.sources = {{fixture, "large.png", std::nullopt}};
  const std::string picked_id(32, 'a');
  const StageExternalImportInput pick{picked_id, ExternalImportPurpose::Image};
  auto picked = select_and_stage_import(library.database(), library.paths(), library.clock(), port, {}, pick);
  ASSERT_TRUE(picked && *picked) << picked.error();
  auto repicked = select_and_stage_import(library.database(), library.paths(), library.clock(), port, {}, pick);
  ASSERT_TRUE(repicked && *repicked);
  EXPECT_EQ(**repicked, **picked);
  EXPECT_EQ(port.dialogs, 1);

  const std::string uploaded_id(32, 'b');
  auto uploaded = send_chunks(library, uploaded_id, "large.png", png, 524'288);
  ASSERT_TRUE(uploaded && *uploaded) << uploaded.error();
  auto reuploaded = send_chunks(library, uploaded_id, "large.png", png, 524'288);
  ASSERT_TRUE(reuploaded && *reuploaded);
  EXPECT_EQ(**reuploaded, **uploaded);
  EXPECT_EQ((*uploaded)->sha256, (*picked)->sha256);

  EXPECT_EQ((library.rows<std::string, std::string>(
                "SELECT id, state FROM staged_external_imports ORDER BY id")),
            (std::vector<std::tuple<std::string, std::string>>{{picked_id, "staged"},
                                                               {uploaded_id, "staged"}}));
  EXPECT_EQ(library.import_files(), (std::vector<std::string>{picked_id + ".png", uploaded_id + ".png"}));
}

}  // namespace
}  // namespace varnel::transfers
