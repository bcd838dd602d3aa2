#pragma once

// Small images made in memory for the occlusion tests, with the encoders of libpng,
// libjpeg-turbo and libwebp. A fixture that cannot be written aborts the test program: it is a
// broken test, not a case under test.

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::study::cards::testing {

struct PngOptions {
  int color_type = 6;  // PNG_COLOR_TYPE_RGBA
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> palette;       // RGB triples, for colour type 3
  std::vector<std::uint8_t> transparency;  // tRNS entries (palette alphas)
  std::vector<std::uint8_t> exif;          // eXIf chunk contents
  bool animation_chunk = false;            // an acTL chunk before the image data
};

// `samples` holds width * height * channels samples (two bytes, big-endian, at depth 16).
std::string write_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& samples,
                      const PngOptions& options = {});

// RGB samples; `orientation` 0 writes no EXIF block.
std::string write_jpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgb,
                       int orientation = 0);

std::string write_webp_lossless(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);

// A WebP container that declares animation.
std::string animated_webp_header();

// Only a signature and an IHDR chunk: enough for the size checks to judge.
std::string png_header_only(std::uint32_t width, std::uint32_t height);

// A TIFF-structured EXIF block holding one orientation tag.
std::vector<std::uint8_t> exif_with_orientation(int orientation, bool little_endian = true);

// Deterministic RGBA test pattern: every pixel distinct in a small image.
std::vector<std::uint8_t> pattern_rgba(std::uint32_t width, std::uint32_t height);

}  // namespace varnel::study::cards::testing
