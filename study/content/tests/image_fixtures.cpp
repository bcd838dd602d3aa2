#include "study/content/tests/image_fixtures.hpp"

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

namespace varnel::study::cards::testing {
namespace {

void put_be32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void png_append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void png_flush_nothing(png_structp) {}
void png_abort(png_structp, png_const_charp message) {
  std::fprintf(stderr, "fixture PNG: %s\n", message);
  std::abort();
}

void jpeg_abort_fixture(j_common_ptr) {
  std::fprintf(stderr, "fixture JPEG failed\n");
  std::abort();
}

}  // namespace

std::string write_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& samples,
                      const PngOptions& options) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_abort, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, png_flush_nothing);
  png_set_IHDR(png, info, width, height, options.bit_depth, options.color_type,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (std::size_t i = 0; i + 2 < options.palette.size(); i += 3) {
    palette.push_back(png_color{options.palette[i], options.palette[i + 1], options.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!options.transparency.empty()) {
    png_set_tRNS(png, info, options.transparency.data(), static_cast<int>(options.transparency.size()), nullptr);
  }
  if (!options.exif.empty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(options.exif.size()),
                   const_cast<png_bytep>(options.exif.data()));
  }
  png_write_info(png, info);
  if (options.animation_chunk) {
    png_byte actl[8] = {0, 0, 0, 2, 0, 0, 0, 0};
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("acTL"), actl, sizeof actl);
  }
  const int passes = png_set_interlace_handling(png);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < height; ++y) {
      png_write_row(png, samples.data() + y * row_bytes);
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> exif_with_orientation(int orientation, bool little_endian) {
  std::string tiff;
  auto u16 = [&](std::uint16_t v) {
    if (little_endian) {
      tiff.push_back(static_cast<char>(v));
      tiff.push_back(static_cast<char>(v >> 8));
    } else {
      tiff.push_back(static_cast<char>(v >> 8));
      tiff.push_back(static_cast<char>(v));
    }
  };
  auto u32 = [&](std::uint32_t v) {
    if (little_endian) {
      put_le32(tiff, v);
    } else {
      put_be32(tiff, v);
    }
  };
  tiff += little_endian ? "II" : "MM";
  u16(42);
  u32(8);     // IFD0 right after the header
  u16(1);     // one entry
  u16(0x0112);
  u16(3);     // SHORT
  u32(1);
  u16(static_cast<std::uint16_t>(orientation));
  u16(0);
  u32(0);     // no next IFD
  return std::vector<std::uint8_t>(tiff.begin(), tiff.end());
}

std::string write_jpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgb,
                       int orientation) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = jpeg_abort_fixture;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (orientation != 0) {
    std::vector<std::uint8_t> tiff = exif_with_orientation(orientation);
    std::string app1 = std::string("Exif\0\0", 6) + std::string(tiff.begin(), tiff.end());
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned int>(app1.size()));
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::string write_webp_lossless(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
  std::uint8_t* output = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                                  static_cast<int>(width * 4), &output);
  if (size == 0) std::abort();
  std::string out(reinterpret_cast<const char*>(output), size);
  WebPFree(output);
  return out;
}

std::string animated_webp_header() {
  std::string chunks = "WEBP";
  chunks += "VP8X";
  put_le32(chunks, 10);
  chunks.push_back(0x02);  // animation flag
  chunks.append(3, '\0');
  chunks.append("\x03\x00\x00\x03\x00\x00", 6);  // canvas 4 x 4, stored minus one
  chunks += "ANIM";
  put_le32(chunks, 6);
  chunks.append(6, '\0');
  std::string out = "RIFF";
  put_le32(out, static_cast<std::uint32_t>(chunks.size()));
  return out + chunks;
}

std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr = "IHDR";
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  put_be32(out, 13);
  out += ihdr;
  put_be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), ihdr.size())));
  return out;
}

std::vector<std::uint8_t> pattern_rgba(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &out[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + y);
      p[1] = static_cast<std::uint8_t>(y * 13 + x * 3);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 5);
      p[3] = static_cast<std::uint8_t>(255 - (x + y) % 64);
    }
  }
  return out;
}

}  // namespace varnel::study::cards::testing
