// PNG encoding through libpng into a bounded output. As with decoding, libpng's longjmp error
// path meets only plain data: the output grows with realloc inside a job record that the caller
// frees, and a write past the limit is refused inside the write callback.

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "study/content/occlusion/canonical_image.hpp"

namespace varnel::study::cards::questions::occlusion {
namespace {

struct BoundedOutput {
  char* data;  // malloc'd
  std::size_t size;
  std::size_t capacity;
};

struct EncodeJob {
  BoundedOutput output;
  const std::uint8_t* rgba;
  std::uint32_t width;
  std::uint32_t height;
  int level;
  int filters;
  int failed;
};

void write_bytes(png_structp png, png_bytep bytes, png_size_t length) {
  auto* job = static_cast<EncodeJob*>(png_get_io_ptr(png));
  BoundedOutput& out = job->output;
  if (length > kMaxPngBytes - out.size) png_error(png, "Occlusion PNG exceeds 25 MB.");
  if (out.size + length > out.capacity) {
    std::size_t capacity = out.capacity == 0 ? 65536 : out.capacity * 2;
    while (capacity < out.size + length) capacity *= 2;
    if (capacity > kMaxPngBytes) capacity = kMaxPngBytes;
    char* grown = static_cast<char*>(std::realloc(out.data, capacity));
    if (grown == nullptr) png_error(png, "out of memory");
    out.data = grown;
    out.capacity = capacity;
  }
  std::memcpy(out.data + out.size, bytes, length);
  out.size += length;
}

void flush_bytes(png_structp) {}
void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Runs libpng. Holds no object with a destructor: a longjmp may leave it at any libpng call.
void run_encoder(EncodeJob* job, png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) {
    job->failed = 1;
    return;
  }
  png_set_write_fn(png, job, write_bytes, flush_bytes);
  png_set_IHDR(png, info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, job->level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, job->filters);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < job->height; ++y) {
    png_write_row(png, job->rgba + static_cast<std::size_t>(y) * job->width * 4);
  }
  png_write_end(png, info);
}

int filter_flags(PngFilter filter) {
  switch (filter) {
    case PngFilter::kNone: return PNG_FILTER_NONE;
    case PngFilter::kSub: return PNG_FILTER_SUB;
    case PngFilter::kUp: return PNG_FILTER_UP;
    case PngFilter::kAverage: return PNG_FILTER_AVG;
    case PngFilter::kPaeth: return PNG_FILTER_PAETH;
    case PngFilter::kAdaptive: return PNG_ALL_FILTERS;
  }
  return PNG_ALL_FILTERS;
}

}  // namespace

Result<std::string> encode_png_with_quality(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                                            PngCompression compression, PngFilter filter) {
  auto malformed = [] { return fail(std::string(kErrorCode), std::string(kMalformedMessage)); };
  if (rgba == nullptr || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return malformed();
  EncodeJob job{{nullptr, 0, 0}, rgba, width, height, compression == PngCompression::kFast ? 1 : 6,
                filter_flags(filter), 0};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(png != nullptr ? &png : nullptr, nullptr);
    return malformed();
  }
  run_encoder(&job, png, info);
  png_destroy_write_struct(&png, &info);
  if (job.failed != 0) {
    std::free(job.output.data);
    return malformed();
  }
  std::string out(job.output.data, job.output.size);
  std::free(job.output.data);
  return out;
}

}  // namespace varnel::study::cards::questions::occlusion
