#pragma once

// The format decoders behind CanonicalImage::decode. Each one checks dimensions before it
// allocates pixels, converts the decoder's own colour type to 8-bit RGBA and reports the EXIF
// block the file carries, if any.

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel::study::cards::questions::occlusion::detail {

enum class DecodeStatus { kOk, kMalformed, kAnimated, kTooLarge };

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> exif;  // TIFF-structured EXIF data, empty when none
};

enum class Format { kUnknown, kPng, kJpeg, kWebp, kOtherImage };

Format sniff_format(std::string_view bytes);

// Size rules shared by the decoders, on the dimensions the decoder reports.
DecodeStatus check_dimensions(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel);

DecodeStatus decode_png(std::string_view bytes, DecodedImage& out);
DecodeStatus decode_jpeg(std::string_view bytes, DecodedImage& out);
DecodeStatus decode_webp(std::string_view bytes, DecodedImage& out);

// The orientation (1 to 8) recorded in an EXIF block; 1 when there is none or it is unreadable.
int exif_orientation(const std::vector<std::uint8_t>& exif);

// Scales a 16-bit channel to 8 bits, rounding to nearest.
inline std::uint8_t scale16(std::uint32_t v) { return static_cast<std::uint8_t>((v * 255 + 32767) / 65535); }

}  // namespace varnel::study::cards::questions::occlusion::detail
