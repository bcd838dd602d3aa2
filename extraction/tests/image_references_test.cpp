#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "zembra/core/extractor.hpp"

namespace zembra::core::extractor {
namespace {

namespace fs = std::filesystem;

class ImageReferences : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zembra-images-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "doc" / "sub");
    write("doc/sub/a.PNG", "png bytes");
    write("doc/b.jpeg", "jpeg bytes");
    write("doc/notes.txt", "text");
    write("outside.png", "secret");
    fs::create_symlink(root_ / "outside.png", root_ / "doc" / "link.png");
    config_.images.emplace().extract_images = true;
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& name, const std::string& content) { std::ofstream(root_ / name, std::ios::binary) << content; }
  void sized(const std::string& name, std::uintmax_t size) {
    write(name, "");
    fs::resize_file(root_ / name, size);
  }

  types::InternalDocument with_links(std::initializer_list<const char*> urls) {
    types::InternalDocument document = types::InternalDocument::create("test");
    document.images.emplace_back();  // one image before: new ones are numbered after it
    for (const char* url : urls) document.uris.push_back({url, std::nullopt, std::nullopt, types::UriKind::Image});
    document.uris.push_back({"sub/a.PNG", std::nullopt, std::nullopt, types::UriKind::Hyperlink});  // not an image link
    return document;
  }

  fs::path root_;
  ExtractionConfig config_;
};

TEST_F(ImageReferences, ResolvesOnlyFilesInsideTheFolder) {
  types::InternalDocument document = with_links({
      " sub/a.PNG ", "file:b.jpeg", "file://sub/./a.PNG", "../outside.png", "sub/../../outside.png", "link.png",
      "/etc/hostname", "C:/x.png", "https://example.com/a.png", "data:image/png;base64,AAAA", "notes.txt",
      "missing.png", "sub",
  });
  resolve_image_uris(document, root_ / "doc", config_);
  ASSERT_EQ(document.images.size(), 4u);
  EXPECT_EQ(document.images[1].format, "png");
  EXPECT_EQ(std::string(document.images[1].data.begin(), document.images[1].data.end()), "png bytes");
  EXPECT_EQ(document.images[1].image_index, 1u);
  EXPECT_EQ(document.images[1].source_path, (root_ / "doc" / "sub" / "a.PNG").string());
  EXPECT_EQ(document.images[2].format, "jpeg");
  EXPECT_EQ(document.images[2].image_index, 2u);
  EXPECT_EQ(document.images[3].format, "png");
  EXPECT_EQ(document.images[3].image_index, 3u);
  EXPECT_EQ(document.uris.size(), 14u);  // the links stay as they were
}

TEST_F(ImageReferences, SizeLimitAndSwitches) {
  sized("doc/limit.png", kMaxReferencedImageBytes);
  sized("doc/over.png", kMaxReferencedImageBytes + 1);
  types::InternalDocument document = with_links({"limit.png", "over.png"});
  resolve_image_uris(document, root_ / "doc", config_);
  ASSERT_EQ(document.images.size(), 2u);
  EXPECT_EQ(document.images[1].data.size(), kMaxReferencedImageBytes);

  // Nothing is resolved unless the configuration asks for images in one of its three ways.
  types::InternalDocument untouched = with_links({"sub/a.PNG"});
  resolve_image_uris(untouched, root_ / "doc", ExtractionConfig{});
  EXPECT_EQ(untouched.images.size(), 1u);
  ExtractionConfig qr;
  qr.qr_codes = true;
  resolve_image_uris(untouched, root_ / "doc", qr);
  EXPECT_EQ(untouched.images.size(), 2u);
}

TEST_F(ImageReferences, FileEntryResolvesAgainstTheFilesFolder) {
  write("doc/page.txt", "see sub/a.PNG");
  const ContentExtraction extract = [](std::span<const std::uint8_t> content, std::string_view,
                                       const ExtractionConfig&) -> Result<types::InternalDocument> {
    types::InternalDocument document = types::InternalDocument::create("test");
    document.prerendered_content = std::string(content.begin(), content.end());
    document.uris.push_back({"sub/a.PNG", std::nullopt, std::nullopt, types::UriKind::Image});
    return document;
  };
  auto document = extract_file_with_image_resolution(extract, root_ / "doc" / "page.txt", "text/plain", config_);
  ASSERT_TRUE(document.ok());
  EXPECT_EQ(document->prerendered_content, std::optional<std::string>("see sub/a.PNG"));
  ASSERT_EQ(document->images.size(), 1u);
  EXPECT_EQ(document->images[0].image_index, 0u);

  auto missing = extract_file_with_image_resolution(extract, root_ / "doc" / "none.txt", "text/plain", config_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace zembra::core::extractor
