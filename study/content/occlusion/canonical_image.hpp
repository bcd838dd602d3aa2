#pragma once

// The canonical raster of an occlusion image: the upright 8-bit RGBA pixels of an accepted
// still PNG, JPEG or WebP file with a fingerprint of those pixels, and the rendering of one
// occlusion presentation from it with its masks painted in, scaled and encoded as PNG. The
// hidden pixels are never in a delivered image.
//
// Every decoder receives untrusted bytes: sizes are checked before pixels are allocated, decoder
// errors map to one message, and the decoders' longjmp error paths hold no C++ objects.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "study/content/questions/model.hpp"
#include "study/content/questions/validated_question.hpp"

namespace varnel::study::cards::questions::occlusion {

inline constexpr std::size_t kMaxInputBytes = 26214400;
inline constexpr std::uint32_t kMaxSide = 8192;
inline constexpr std::uint64_t kMaxPixels = 16000000;
inline constexpr std::uint64_t kMaxDecodedBytes = 134217728;
inline constexpr std::uint32_t kMaxOutputEdge = 4096;
inline constexpr std::size_t kMaxPngBytes = 26214400;
inline constexpr std::uint32_t kFastCompressionEdge = 2048;
inline constexpr std::uint32_t kRenderVersion = 3;

// Opaque #30343D.
inline constexpr std::uint8_t kMaskColor[4] = {48, 52, 61, 255};

inline constexpr std::string_view kErrorCode = "invalid_occlusion_image";
inline constexpr std::string_view kMalformedMessage =
    "The image is malformed, unsupported or exceeds an image-processing limit.";

struct RenderedOcclusionImage {
  std::string png;
  std::string fingerprint;                   // 64 lowercase hexadecimal digits
  std::vector<NormalizedRect> target_rects;  // plan order; empty once revealed
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class CanonicalImage {
 public:
  static Result<CanonicalImage> decode(std::string_view bytes);

  // Paints the masks of one presentation (unless revealed), scales to max_edge and encodes.
  static Result<RenderedOcclusionImage> render(const CanonicalImage& image, const ValidatedQuestion& question,
                                               std::string_view presentation_key, bool revealed,
                                               std::uint32_t max_edge);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // width × height × 4 bytes, rows top to bottom, RGBA.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // SHA-256 of width and height (4 bytes little-endian each) and the pixels.
  const std::string& pixel_fingerprint() const { return pixel_fingerprint_; }

 private:
  static Result<CanonicalImage> decode_unguarded(std::string_view bytes);

  CanonicalImage(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels, std::string fingerprint)
      : width_(width), height_(height), pixels_(std::move(pixels)), pixel_fingerprint_(std::move(fingerprint)) {}

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> pixels_;
  std::string pixel_fingerprint_;
};

enum class PngCompression { kDefault, kFast };
enum class PngFilter { kNone, kSub, kUp, kAverage, kPaeth, kAdaptive };

// Encodes an 8-bit RGBA raster as PNG into a bounded output of at most 26,214,400 bytes.
Result<std::string> encode_png_with_quality(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                                            PngCompression compression, PngFilter filter);

}  // namespace varnel::study::cards::questions::occlusion
