// Image bytes from untrusted files: decoding must refuse or give a consistent raster, and a
// decoded raster must survive PNG encoding and decoding unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "study/content/occlusion/canonical_image.hpp"

namespace occlusion = varnel::study::cards::questions::occlusion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto image = occlusion::CanonicalImage::decode(bytes);
  if (!image) return 0;
  const std::uint64_t pixels = std::uint64_t{image->width()} * image->height();
  if (pixels == 0 || pixels > occlusion::kMaxPixels || image->pixels().size() != pixels * 4) std::abort();
  if (pixels > 1u << 20) return 0;  // keep each run short
  auto png = occlusion::encode_png_with_quality(image->pixels().data(), image->width(), image->height(),
                                                occlusion::PngCompression::kFast, occlusion::PngFilter::kSub);
  if (!png) std::abort();
  auto again = occlusion::CanonicalImage::decode(*png);
  if (!again || again->pixels() != image->pixels() || again->pixel_fingerprint() != image->pixel_fingerprint()) {
    std::abort();
  }
  return 0;
}
