// PNG through libpng. libpng reports errors by longjmp, so the decoding runs in a function whose
// frame, like every callback libpng calls, holds only plain data; buffers live in a job record
// owned by the caller, which frees them whichever way the decoding ended.

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "study/content/occlusion/canonical_image.hpp"
#include "study/content/occlusion/decoders.hpp"

namespace varnel::study::cards::questions::occlusion::detail {
namespace {

std::uint32_t read_be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// What a walk over the chunk list tells before libpng runs.
struct ChunkFacts {
  bool has_header = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t color_type = 0;
  bool transparency = false;  // tRNS before the image data
  bool animated = false;      // acTL before the image data
  std::size_t exif_offset = 0;
  std::size_t exif_length = 0;
};

ChunkFacts scan_chunks(std::string_view bytes) {
  ChunkFacts facts;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t pos = 8;
  bool seen_data = false;
  bool first = true;
  while (pos + 12 <= bytes.size()) {
    const std::uint32_t length = read_be32(p + pos);
    if (length > bytes.size() - pos - 12) break;
    const unsigned char* type = p + pos + 4;
    const unsigned char* data = p + pos + 8;
    if (first && std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
      facts.has_header = true;
      facts.width = read_be32(data);
      facts.height = read_be32(data + 4);
      facts.bit_depth = data[8];
      facts.color_type = data[9];
    }
    first = false;
    if (std::memcmp(type, "IDAT", 4) == 0) seen_data = true;
    if (!seen_data && std::memcmp(type, "tRNS", 4) == 0) facts.transparency = true;
    if (!seen_data && std::memcmp(type, "acTL", 4) == 0) facts.animated = true;
    if (std::memcmp(type, "eXIf", 4) == 0 && facts.exif_length == 0) {
      facts.exif_offset = pos + 8;
      facts.exif_length = length;
    }
    if (std::memcmp(type, "IEND", 4) == 0) break;
    pos += 12 + static_cast<std::size_t>(length);
  }
  return facts;
}

struct PngJob {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t* rgba;      // malloc'd, width * height * 4
  std::uint8_t* decoded;   // malloc'd: one row, or the whole image when interlaced
  int failed;
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->size - job->position) png_error(png, "truncated");
  std::memcpy(out, job->data + job->position, length);
  job->position += length;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

void convert_row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, int channels, int depth) {
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint32_t c[4] = {0, 0, 0, 255};
    for (int k = 0; k < channels; ++k) {
      if (depth == 16) {
        const std::uint8_t* v = in + (static_cast<std::size_t>(x) * channels + k) * 2;
        c[k] = scale16((std::uint32_t{v[0]} << 8) | v[1]);
      } else {
        c[k] = in[static_cast<std::size_t>(x) * channels + k];
      }
    }
    std::uint8_t* o = out + static_cast<std::size_t>(x) * 4;
    if (channels <= 2) {  // grey is copied into red, green and blue
      o[0] = o[1] = o[2] = static_cast<std::uint8_t>(c[0]);
      o[3] = static_cast<std::uint8_t>(channels == 2 ? c[1] : 255);
    } else {
      o[0] = static_cast<std::uint8_t>(c[0]);
      o[1] = static_cast<std::uint8_t>(c[1]);
      o[2] = static_cast<std::uint8_t>(c[2]);
      o[3] = static_cast<std::uint8_t>(channels == 4 ? c[3] : 255);
    }
  }
}

// Runs libpng. Holds no object with a destructor: a longjmp may leave it at any libpng call.
void run_png(PngJob* job, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) {
    job->failed = 1;
    return;
  }
  png_set_read_fn(png, job, read_bytes);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxDecodedBytes);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != job->width || png_get_image_height(png, info) != job->height) {
    png_error(png, "header changed");
  }
  png_set_expand(png);  // palette to RGB, low-depth grey to 8 bits, tRNS to alpha
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (channels < 1 || channels > 4 || (depth != 8 && depth != 16)) png_error(png, "unexpected layout");
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  if (row_bytes != static_cast<std::size_t>(job->width) * channels * (depth / 8)) png_error(png, "unexpected row size");
  if (passes > 1) {
    job->decoded = static_cast<std::uint8_t*>(std::calloc(job->height, row_bytes));
    if (job->decoded == nullptr) png_error(png, "out of memory");
    for (int pass = 0; pass < passes; ++pass) {
      for (std::uint32_t y = 0; y < job->height; ++y) png_read_row(png, job->decoded + y * row_bytes, nullptr);
    }
    for (std::uint32_t y = 0; y < job->height; ++y) {
      convert_row(job->decoded + y * row_bytes, job->rgba + static_cast<std::size_t>(y) * job->width * 4, job->width,
                  channels, depth);
    }
  } else {
    job->decoded = static_cast<std::uint8_t*>(std::malloc(row_bytes));
    if (job->decoded == nullptr) png_error(png, "out of memory");
    for (std::uint32_t y = 0; y < job->height; ++y) {
      png_read_row(png, job->decoded, nullptr);
      convert_row(job->decoded, job->rgba + static_cast<std::size_t>(y) * job->width * 4, job->width, channels,
                  depth);
    }
  }
}

std::uint32_t output_bytes_per_pixel(const ChunkFacts& facts) {
  std::uint32_t channels = 0;
  switch (facts.color_type) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 3; break;  // palette, expanded to RGB
    case 4: channels = 2; break;  // grey with alpha
    case 6: channels = 4; break;  // RGBA
    default: return 0;
  }
  if (facts.transparency && (facts.color_type == 0 || facts.color_type == 2 || facts.color_type == 3)) ++channels;
  return channels * (facts.bit_depth == 16 ? 2 : 1);
}

}  // namespace

DecodeStatus decode_png(std::string_view bytes, DecodedImage& out) {
  const ChunkFacts facts = scan_chunks(bytes);
  if (!facts.has_header) return DecodeStatus::kMalformed;
  if (facts.animated) return DecodeStatus::kAnimated;
  const std::uint32_t bytes_per_pixel = output_bytes_per_pixel(facts);
  if (bytes_per_pixel == 0) return DecodeStatus::kMalformed;
  if (auto status = check_dimensions(facts.width, facts.height, bytes_per_pixel); status != DecodeStatus::kOk) {
    return status;
  }

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(facts.width) * facts.height * 4);
  PngJob job{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, facts.width, facts.height,
             rgba.data(), nullptr, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(png != nullptr ? &png : nullptr, nullptr, nullptr);
    return DecodeStatus::kMalformed;
  }
  run_png(&job, png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(job.decoded);
  if (job.failed != 0) return DecodeStatus::kMalformed;

  out.width = facts.width;
  out.height = facts.height;
  out.rgba = std::move(rgba);
  if (facts.exif_length > 0) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + facts.exif_offset;
    out.exif.assign(p, p + facts.exif_length);
  }
  return DecodeStatus::kOk;
}

}  // namespace varnel::study::cards::questions::occlusion::detail
