#include <gtest/gtest.h>

#include <cstring>

#include "study/content/occlusion/canonical_image.hpp"
#include "study/content/tests/image_fixtures.hpp"
#include "study/content/tests/question_builders.hpp"

namespace varnel::study::cards::questions::occlusion {
namespace {

using cards::testing::expect_error;
using cards::testing::id;

const char* kCode = "invalid_occlusion_image";
const char* kMalformed = "The image is malformed, unsupported or exceeds an image-processing limit.";

void le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// SHA-256 of width, height and pixels, computed here without the decoder's own hashing.
std::string expected_fingerprint(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgba) {
  std::string bytes;
  le32(bytes, w);
  le32(bytes, h);
  bytes.append(reinterpret_cast<const char*>(rgba.data()), rgba.size());
  return json::sha256_hex(bytes);
}

CanonicalImage decoded(const std::string& bytes) {
  auto image = CanonicalImage::decode(bytes);
  if (!image) throw std::runtime_error("fixture image refused: " + image.error().message);
  return std::move(*image);
}

TEST(CanonicalImageDecode, PngPixelsAndFingerprint) {
  const auto rgba = cards::testing::pattern_rgba(9, 5);
  const CanonicalImage image = decoded(cards::testing::write_png(9, 5, rgba));
  EXPECT_EQ(image.width(), 9u);
  EXPECT_EQ(image.height(), 5u);
  EXPECT_EQ(image.pixels(), rgba);
  EXPECT_EQ(image.pixel_fingerprint(), expected_fingerprint(9, 5, rgba));

  // The same pixels interlaced, and as lossless WebP: the same fingerprint.
  cards::testing::PngOptions interlaced;
  interlaced.interlaced = true;
  EXPECT_EQ(decoded(cards::testing::write_png(9, 5, rgba, interlaced)).pixel_fingerprint(), image.pixel_fingerprint());
  const CanonicalImage webp = decoded(cards::testing::write_webp_lossless(9, 5, rgba));
  EXPECT_EQ(webp.pixels(), rgba);
  EXPECT_EQ(webp.pixel_fingerprint(), image.pixel_fingerprint());
}

cards::testing::PngOptions png_type(int color_type, int bit_depth) {
  cards::testing::PngOptions options;
  options.color_type = color_type;
  options.bit_depth = bit_depth;
  return options;
}

TEST(CanonicalImageDecode, ColourTypesBecomeRgba) {
  // Grey and grey with alpha copy grey into red, green and blue.
  const CanonicalImage grey = decoded(cards::testing::write_png(2, 1, {10, 200}, png_type(0, 8)));
  EXPECT_EQ(grey.pixels(), (std::vector<std::uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));
  const CanonicalImage grey_alpha = decoded(cards::testing::write_png(1, 1, {77, 9}, png_type(4, 8)));
  EXPECT_EQ(grey_alpha.pixels(), (std::vector<std::uint8_t>{77, 77, 77, 9}));
  // Sixteen-bit samples are scaled to eight bits, rounding to nearest.
  const CanonicalImage deep = decoded(cards::testing::write_png(1, 1, {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x80}, png_type(2, 16)));
  EXPECT_EQ(deep.pixels(), (std::vector<std::uint8_t>{255, 128, 0, 255}));
  // A palette with transparency.
  cards::testing::PngOptions palette = png_type(3, 8);
  palette.palette = {255, 0, 0, 0, 0, 255};
  palette.transparency = {128};
  const CanonicalImage indexed = decoded(cards::testing::write_png(2, 1, {0, 1}, palette));
  EXPECT_EQ(indexed.pixels(), (std::vector<std::uint8_t>{255, 0, 0, 128, 0, 0, 255, 255}));
  // Low bit depths are expanded.
  const CanonicalImage one_bit = decoded(cards::testing::write_png(8, 1, {0b10100000}, png_type(0, 1)));
  EXPECT_EQ(one_bit.pixels()[0], 255);
  EXPECT_EQ(one_bit.pixels()[4], 0);
}

TEST(CanonicalImageDecode, JpegWithExifOrientationSixIsUpright) {
  // A 16 x 8 image: left half red, right half blue, top rows lighter than bottom rows.
  const std::uint32_t w = 16;
  const std::uint32_t h = 8;
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t light = y < h / 2 ? 60 : 0;
      if (x < w / 2) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(195 + light), light, light});
      } else {
        rgb.insert(rgb.end(), {light, light, static_cast<std::uint8_t>(195 + light)});
      }
    }
  }
  const CanonicalImage stored = decoded(cards::testing::write_jpeg(w, h, rgb));
  const CanonicalImage rotated = decoded(cards::testing::write_jpeg(w, h, rgb, 6));
  ASSERT_EQ(rotated.width(), h);
  ASSERT_EQ(rotated.height(), w);
  // Rotating 90 degrees clockwise: upright (x, y) shows stored (y, h - 1 - x).
  for (std::uint32_t y = 0; y < rotated.height(); ++y) {
    for (std::uint32_t x = 0; x < rotated.width(); ++x) {
      const std::uint8_t* up = &rotated.pixels()[(y * rotated.width() + x) * 4];
      const std::uint8_t* src = &stored.pixels()[((h - 1 - x) * w + y) * 4];
      ASSERT_EQ(std::memcmp(up, src, 4), 0) << x << "," << y;
    }
  }
  // Red on top, blue below, once upright.
  EXPECT_GT(rotated.pixels()[0], 150);
  EXPECT_GT(rotated.pixels()[((w - 1) * h) * 4 + 2], 150);
  EXPECT_EQ(rotated.pixel_fingerprint(), expected_fingerprint(h, w, rotated.pixels()));
  EXPECT_NE(rotated.pixel_fingerprint(), stored.pixel_fingerprint());
}

TEST(CanonicalImageDecode, EveryOrientationMapsPixelsAsExifDefines) {
  // 3 x 2 pixels with distinct values; expected upright rasters by orientation, as indices.
  const auto rgba = cards::testing::pattern_rgba(3, 2);
  struct Case {
    int orientation;
    std::uint32_t width;
    std::vector<int> source_index;  // upright pixel i shows stored pixel source_index[i]
  };
  const Case cases[] = {
      {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
      {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
      {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}},
  };
  for (const auto& c : cases) {
    cards::testing::PngOptions options;
    options.exif = cards::testing::exif_with_orientation(c.orientation, c.orientation % 2 == 0);
    const CanonicalImage image = decoded(cards::testing::write_png(3, 2, rgba, options));
    ASSERT_EQ(image.width(), c.width) << c.orientation;
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(std::memcmp(&image.pixels()[i * 4], &rgba[c.source_index[i] * 4], 4), 0)
          << "orientation " << c.orientation << " pixel " << i;
    }
  }
  // A block that cannot be read counts as upright.
  cards::testing::PngOptions broken;
  broken.exif = {'I', 'I', 42, 0, 200, 0, 0, 0};
  EXPECT_EQ(decoded(cards::testing::write_png(3, 2, rgba, broken)).pixels(), rgba);
}

TEST(CanonicalImageDecode, Refusals) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  std::string truncated_png = cards::testing::write_png(4, 4, cards::testing::pattern_rgba(4, 4));
  truncated_png.resize(truncated_png.size() - 20);
  std::string truncated_jpeg = cards::testing::write_jpeg(4, 4, std::vector<std::uint8_t>(48, 90));
  truncated_jpeg.resize(200);
  cards::testing::PngOptions animated;
  animated.animation_chunk = true;
  const Case cases[] = {
      {"empty", "", "Use a nonempty image no larger than 25 MB."},
      {"over_25_mb", std::string(26214401, 'x'), "Use a nonempty image no larger than 25 MB."},
      {"exactly_25_mb_passes_the_size_rule", std::string(26214400, 'x'), kMalformed},
      {"gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", "Use a still PNG, JPEG or WebP image for image occlusion."},
      {"bmp", "BM....", "Use a still PNG, JPEG or WebP image for image occlusion."},
      {"no_signature", "hello world", kMalformed},
      {"animated_png", cards::testing::write_png(2, 2, cards::testing::pattern_rgba(2, 2), animated), "Animated images are not supported. Export a still frame first."},
      {"animated_webp", cards::testing::animated_webp_header(), "Animated images are not supported. Export a still frame first."},
      {"png_8193_wide", cards::testing::png_header_only(8193, 1), kMalformed},
      {"png_16007168_pixels", cards::testing::png_header_only(8192, 1954), "The image exceeds the supported decoded size. Use a smaller image."},
      {"png_zero_height", cards::testing::png_header_only(5, 0), "The image exceeds the supported decoded size. Use a smaller image."},
      // Within the pixel count, so the decoder runs and finds no image data.
      {"png_4000_square_header", cards::testing::png_header_only(4000, 4000), kMalformed},
      {"truncated_png", truncated_png, kMalformed},
      {"truncated_jpeg_header", truncated_jpeg.substr(0, 20), kMalformed},
      {"webp_garbage", std::string("RIFF\x10\0\0\0WEBPVP8 \x04\0\0\0abcd", 24), kMalformed},
  };
  for (const auto& c : cases) {
    auto result = CanonicalImage::decode(c.bytes);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().code, kCode) << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
  }
  // A still WebP with alpha is fine.
  auto transparent = cards::testing::pattern_rgba(3, 3);
  transparent[3] = 0;
  EXPECT_EQ(decoded(cards::testing::write_webp_lossless(3, 3, transparent)).pixels(), transparent);
}

// ---------------------------------------------------------------------------------------------
// Rendering

CanonicalImage plain_image(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 250);
  return decoded(cards::testing::write_png(w, h, rgba));
}

json::Value occlusion_with(std::vector<std::array<double, 4>> rects, const std::string& mode = "hide_target",
                           std::vector<int> target = {1}) {
  json::Value v = cards::testing::image_occlusion();
  v["question"]["masks"] = json::Value::array();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    json::Value mask = json::Value::object();
    mask["id"] = id(static_cast<int>(i) + 1, '1');
    mask["rect"] = cards::testing::rect(rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
    v["question"]["masks"].push_back(std::move(mask));
  }
  v["question"]["questions"].erase(1);
  v["question"]["questions"][0]["mode"] = mode;
  v["question"]["questions"][0]["maskIds"] = json::Value::array();
  for (int n : target) v["question"]["questions"][0]["maskIds"].push_back(id(n, '1'));
  return v;
}

bool is_mask(const CanonicalImage& image, std::uint32_t x, std::uint32_t y) {
  return std::memcmp(&image.pixels()[(static_cast<std::size_t>(y) * image.width() + x) * 4], kMaskColor, 4) == 0;
}

TEST(OcclusionRender, PaintsRoundedOutRectanglesPlusOnePixel) {
  const CanonicalImage image = plain_image(100, 100);
  const ValidatedQuestion q =
      cards::testing::validated(occlusion_with({{0.25, 0.25, 0.5, 0.5}, {0.9, 0.95, 0.1, 0.05}}, "hide_all"));
  auto rendered = CanonicalImage::render(image, q, id(1, '2'), false, 4096);
  ASSERT_TRUE(rendered.has_value()) << rendered.error().message;
  EXPECT_EQ(rendered->width, 100u);
  EXPECT_EQ(rendered->target_rects, (std::vector<NormalizedRect>{{0.25, 0.25, 0.5, 0.5}}));
  const CanonicalImage out = decoded(rendered->png);
  for (std::uint32_t v : {24u, 50u, 75u}) {
    EXPECT_TRUE(is_mask(out, v, 24)) << v;
    EXPECT_TRUE(is_mask(out, 24, v)) << v;
    EXPECT_TRUE(is_mask(out, 75, v)) << v;
  }
  EXPECT_FALSE(is_mask(out, 23, 50));
  EXPECT_FALSE(is_mask(out, 76, 50));
  EXPECT_FALSE(is_mask(out, 50, 23));
  EXPECT_FALSE(is_mask(out, 50, 76));
  // The mask that touches the right and bottom edges reaches the last pixel.
  EXPECT_TRUE(is_mask(out, 99, 99));
  EXPECT_TRUE(is_mask(out, 89, 94));
  EXPECT_FALSE(is_mask(out, 88, 94));
}

TEST(OcclusionRender, ModesAndReveal) {
  const CanonicalImage image = plain_image(40, 40);
  const std::vector<std::array<double, 4>> rects = {{0.0, 0.0, 0.25, 0.25}, {0.5, 0.5, 0.25, 0.25}};
  const ValidatedQuestion target_only = cards::testing::validated(occlusion_with(rects, "hide_target", {2}));
  const ValidatedQuestion all = cards::testing::validated(occlusion_with(rects, "hide_all", {2}));

  auto own = CanonicalImage::render(image, target_only, id(1, '2'), false, 40);
  const CanonicalImage own_png = decoded(own->png);
  EXPECT_FALSE(is_mask(own_png, 2, 2));
  EXPECT_TRUE(is_mask(own_png, 25, 25));

  auto every = CanonicalImage::render(image, all, id(1, '2'), false, 40);
  const CanonicalImage every_png = decoded(every->png);
  EXPECT_TRUE(is_mask(every_png, 2, 2));
  EXPECT_TRUE(is_mask(every_png, 25, 25));
  EXPECT_EQ(every->target_rects, (std::vector<NormalizedRect>{{0.5, 0.5, 0.25, 0.25}}));

  auto revealed = CanonicalImage::render(image, all, id(1, '2'), true, 40);
  ASSERT_TRUE(revealed.has_value());
  EXPECT_TRUE(revealed->target_rects.empty());
  EXPECT_EQ(decoded(revealed->png).pixels(), image.pixels());
  EXPECT_NE(revealed->fingerprint, every->fingerprint);
  EXPECT_NE(own->fingerprint, every->fingerprint);
}

TEST(OcclusionRender, FingerprintCoversThePlanInPlanOrder) {
  const CanonicalImage image = plain_image(20, 10);
  const std::vector<std::array<double, 4>> rects = {{0.5, 0.0, 0.5, 0.5}, {0.0, 0.0, 0.5, 0.5}};
  const ValidatedQuestion q = cards::testing::validated(occlusion_with(rects, "hide_all", {2}));
  auto rendered = CanonicalImage::render(image, q, id(1, '2'), false, 10);
  ASSERT_TRUE(rendered.has_value());
  EXPECT_EQ(rendered->width, 10u);
  EXPECT_EQ(rendered->height, 5u);

  std::string bytes;
  le32(bytes, 3);
  bytes += image.pixel_fingerprint();
  le32(bytes, 10);
  le32(bytes, 5);
  bytes.push_back('\0');
  for (std::size_t i = 0; i < rects.size(); ++i) {
    bytes += id(static_cast<int>(i) + 1, '1');
    bytes.push_back(i == 1 ? '\1' : '\0');
    for (double v : rects[i]) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, 8);
      for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<char>(bits >> (8 * k)));
    }
  }
  EXPECT_EQ(rendered->fingerprint, json::sha256_hex(bytes));
  // The same rendering twice gives the same fingerprint and bytes.
  auto again = CanonicalImage::render(image, q, id(1, '2'), false, 10);
  EXPECT_EQ(again->fingerprint, rendered->fingerprint);
  EXPECT_EQ(again->png, rendered->png);
}

TEST(OcclusionRender, ScalesToTheRequestedEdge) {
  const ValidatedQuestion q = cards::testing::validated(occlusion_with({{0.1, 0.1, 0.2, 0.2}}));
  struct Case {
    std::uint32_t w, h, edge, out_w, out_h;
  };
  const CanonicalImage wide = plain_image(1000, 500);
  const CanonicalImage line = plain_image(5000, 1);
  const Case cases[] = {{1000, 500, 400, 400, 200}, {1000, 500, 1000, 1000, 500}, {1000, 500, 4096, 1000, 500},
                        {5000, 1, 1, 1, 1}};
  for (const auto& c : cases) {
    const CanonicalImage& image = c.w == 1000 ? wide : line;
    auto rendered = CanonicalImage::render(image, q, id(1, '2'), false, c.edge);
    ASSERT_TRUE(rendered.has_value()) << rendered.error().message;
    EXPECT_EQ(rendered->width, c.out_w);
    EXPECT_EQ(rendered->height, c.out_h);
    const CanonicalImage out = decoded(rendered->png);
    EXPECT_EQ(out.width(), c.out_w);
    EXPECT_EQ(out.height(), c.out_h);
  }
  // A scaled mask stays where it was: the mask colour at its centre, the plain colour outside.
  auto scaled = CanonicalImage::render(wide, q, id(1, '2'), false, 400);
  const CanonicalImage out = decoded(scaled->png);
  EXPECT_TRUE(is_mask(out, 80, 40));
  EXPECT_EQ(out.pixels()[(150 * 400 + 300) * 4], 250);
  // The encoded PNG is 8-bit RGBA, not interlaced.
  EXPECT_EQ(scaled->png.substr(24, 5), std::string("\x08\x06\x00\x00\x00", 5));

  for (std::uint32_t edge : {0u, 4097u}) {
    expect_error(CanonicalImage::render(wide, q, id(1, '2'), false, edge), kCode,
                 "Choose a supported occlusion image resolution.");
  }
  EXPECT_TRUE(CanonicalImage::render(wide, q, id(1, '2'), false, 1).has_value());
  expect_error(CanonicalImage::render(wide, q, id(9, '2'), false, 100), "invalid_question",
               "The image-occlusion target no longer exists.");
  expect_error(CanonicalImage::render(wide, cards::testing::validated(cards::testing::ordering()), "main", false, 100),
               "invalid_question", "Only image-occlusion questions have a mask plan.");
}

TEST(PngEncoding, OutputIsBounded) {
  // Noise does not compress: 2,600 x 2,600 RGBA is 27,040,000 bytes of samples.
  const std::uint32_t side = 2600;
  std::vector<std::uint8_t> noise(static_cast<std::size_t>(side) * side * 4);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (auto& b : noise) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    b = static_cast<std::uint8_t>(state);
  }
  expect_error(encode_png_with_quality(noise.data(), side, side, PngCompression::kFast, PngFilter::kNone), kCode,
               kMalformed);
  auto small = encode_png_with_quality(noise.data(), 64, 64, PngCompression::kDefault, PngFilter::kAdaptive);
  ASSERT_TRUE(small.has_value());
  EXPECT_TRUE(small->starts_with("\x89PNG"));
}

}  // namespace
}  // namespace varnel::study::cards::questions::occlusion
