#include "study/content/occlusion/canonical_image.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <exception>
#include <memory>

#include "study/content/occlusion/decoders.hpp"
#include "study/content/occlusion/sha256.hpp"

namespace varnel::study::cards::questions::occlusion {
namespace detail {

Format sniff_format(std::string_view b) {
  auto starts = [&](std::string_view prefix) { return b.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  if (starts("\x89PNG\r\n\x1a\n"sv)) return Format::kPng;
  if (starts("\xff\xd8\xff"sv)) return Format::kJpeg;
  if (b.size() >= 12 && starts("RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return Format::kWebp;
  if (starts("GIF87a"sv) || starts("GIF89a"sv) || starts("BM"sv) || starts("II*\0"sv) || starts("MM\0*"sv) ||
      starts("\0\0\1\0"sv) || starts("\0\0\2\0"sv) || starts("qoif"sv) || starts("8BPS"sv) ||
      starts("\x76\x2f\x31\x01"sv) || starts("DDS "sv) || starts("#?RADIANCE"sv) || starts("#?RGBE"sv) ||
      starts("farbfeld"sv) || starts("\xff\x0a"sv) || starts("\0\0\0\x0cJXL \r\n\x87\n"sv)) {
    return Format::kOtherImage;
  }
  // ISO base media files with an image brand (AVIF, HEIF).
  if (b.size() >= 12 && b.substr(4, 4) == "ftyp"sv) {
    const std::string_view brand = b.substr(8, 4);
    if (brand == "avif"sv || brand == "avis"sv || brand == "heic"sv || brand == "heix"sv || brand == "mif1"sv ||
        brand == "msf1"sv) {
      return Format::kOtherImage;
    }
  }
  // Netpbm: "P1" to "P7" followed by white space.
  if (b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7' &&
      (b[2] == ' ' || b[2] == '\n' || b[2] == '\r' || b[2] == '\t')) {
    return Format::kOtherImage;
  }
  return Format::kUnknown;
}

DecodeStatus check_dimensions(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel) {
  if (width > kMaxSide || height > kMaxSide) return DecodeStatus::kMalformed;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (width == 0 || height == 0 || pixels > kMaxPixels) return DecodeStatus::kTooLarge;
  if (pixels * bytes_per_pixel > kMaxDecodedBytes) return DecodeStatus::kTooLarge;
  return DecodeStatus::kOk;
}

}  // namespace detail

namespace {

Unexpected<CommandError> image_error(std::string_view message) {
  return fail(std::string(kErrorCode), std::string(message));
}

// Rotates and mirrors the raster upright by the EXIF orientation (1 to 8).
std::vector<std::uint8_t> orient(const std::vector<std::uint8_t>& src, std::uint32_t w, std::uint32_t h,
                                 int orientation, std::uint32_t& out_w, std::uint32_t& out_h) {
  const bool swap = orientation >= 5;
  out_w = swap ? h : w;
  out_h = swap ? w : h;
  std::vector<std::uint8_t> out(src.size());
  for (std::uint32_t dy = 0; dy < out_h; ++dy) {
    for (std::uint32_t dx = 0; dx < out_w; ++dx) {
      std::uint32_t sx = dx;
      std::uint32_t sy = dy;
      switch (orientation) {
        case 2: sx = w - 1 - dx; sy = dy; break;
        case 3: sx = w - 1 - dx; sy = h - 1 - dy; break;
        case 4: sx = dx; sy = h - 1 - dy; break;
        case 5: sx = dy; sy = dx; break;
        case 6: sx = dy; sy = h - 1 - dx; break;
        case 7: sx = w - 1 - dy; sy = h - 1 - dx; break;
        case 8: sx = w - 1 - dy; sy = dx; break;
        default: break;
      }
      std::memcpy(&out[(static_cast<std::size_t>(dy) * out_w + dx) * 4], &src[(static_cast<std::size_t>(sy) * w + sx) * 4],
                  4);
    }
  }
  return out;
}

}  // namespace

Result<CanonicalImage> CanonicalImage::decode_unguarded(std::string_view bytes) {
  using detail::DecodeStatus;
  using detail::Format;
  if (bytes.empty() || bytes.size() > kMaxInputBytes) return image_error("Use a nonempty image no larger than 25 MB.");
  const Format format = detail::sniff_format(bytes);
  if (format == Format::kUnknown) return image_error(kMalformedMessage);
  if (format == Format::kOtherImage) return image_error("Use a still PNG, JPEG or WebP image for image occlusion.");
  detail::DecodedImage decoded;
  DecodeStatus status = DecodeStatus::kMalformed;
  if (format == Format::kPng) status = detail::decode_png(bytes, decoded);
  if (format == Format::kJpeg) status = detail::decode_jpeg(bytes, decoded);
  if (format == Format::kWebp) status = detail::decode_webp(bytes, decoded);
  switch (status) {
    case DecodeStatus::kOk: break;
    case DecodeStatus::kAnimated: return image_error("Animated images are not supported. Export a still frame first.");
    case DecodeStatus::kTooLarge: return image_error("The image exceeds the supported decoded size. Use a smaller image.");
    case DecodeStatus::kMalformed: return image_error(kMalformedMessage);
  }
  std::uint32_t width = decoded.width;
  std::uint32_t height = decoded.height;
  std::vector<std::uint8_t> pixels = std::move(decoded.rgba);
  const int orientation = detail::exif_orientation(decoded.exif);
  if (orientation != 1) pixels = orient(pixels, decoded.width, decoded.height, orientation, width, height);

  Sha256 digest;
  digest.update_u32_le(width);
  digest.update_u32_le(height);
  digest.update(pixels.data(), pixels.size());
  return CanonicalImage(width, height, std::move(pixels), digest.hex());
}

Result<CanonicalImage> CanonicalImage::decode(std::string_view bytes) {
  // A decoder that fails unexpectedly (rather than with an error result) must not take the
  // process down; the file is reported unreadable instead.
  try {
    return decode_unguarded(bytes);
  } catch (const std::exception&) {
    return image_error("The image decoder could not read this file.");
  }
}

}  // namespace varnel::study::cards::questions::occlusion
