// JPEG through libjpeg-turbo. Errors leave by longjmp, so the decoding runs in a function whose
// frame, like the error and progress callbacks, holds only plain data. The settings the pixels
// (and so the fingerprint) depend on are pinned: accurate integer DCT, fancy upsampling, block
// smoothing, no quantisation, no scaling.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "study/content/occlusion/canonical_image.hpp"
#include "study/content/occlusion/decoders.hpp"

namespace varnel::study::cards::questions::occlusion::detail {
namespace {

// A progressive file may carry thousands of tiny scans that each cost a pass over the image.
constexpr int kMaxScans = 500;

struct JpegJob {
  jpeg_error_mgr errors;  // first member: the error handler finds the job through it
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  j_decompress_ptr cinfo;
  const unsigned char* data;
  std::size_t size;
  std::uint32_t width;
  std::uint32_t height;
  int color_space;          // output colour space
  int adobe_inverted;       // CMYK stored inverted by Adobe writers
  std::uint8_t* rgba;       // malloc'd, width * height * 4, set once the header passed
  std::uint8_t* row;        // malloc'd scanline buffer
  std::uint8_t* exif;       // malloc'd copy of the EXIF block
  std::size_t exif_length;
  int stage;                // 0 header, 1 size known, 2 pixels done
  int failed;
};

void on_error(j_common_ptr cinfo) {
  auto* job = reinterpret_cast<JpegJob*>(cinfo->err);
  std::longjmp(job->jump, 1);
}
void on_message(j_common_ptr) {}
void on_emit(j_common_ptr, int) {}

void on_progress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) on_error(cinfo);
}

void copy_exif(JpegJob* job) {
  for (jpeg_saved_marker_ptr m = job->cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      job->exif_length = m->data_length - 6;
      job->exif = static_cast<std::uint8_t*>(std::malloc(job->exif_length));
      if (job->exif == nullptr) {
        job->exif_length = 0;
        return;
      }
      std::memcpy(job->exif, m->data + 6, job->exif_length);
      return;
    }
  }
}

void convert_row(const JpegJob* job, std::uint8_t* out) {
  const std::uint8_t* in = job->row;
  for (std::uint32_t x = 0; x < job->width; ++x) {
    std::uint8_t* o = out + static_cast<std::size_t>(x) * 4;
    if (job->color_space == JCS_GRAYSCALE) {
      o[0] = o[1] = o[2] = in[x];
    } else if (job->color_space == JCS_CMYK) {
      std::uint32_t c = in[x * 4];
      std::uint32_t m = in[x * 4 + 1];
      std::uint32_t y = in[x * 4 + 2];
      std::uint32_t k = in[x * 4 + 3];
      if (!job->adobe_inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      o[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
      o[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
      o[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    } else {
      o[0] = in[x * 3];
      o[1] = in[x * 3 + 1];
      o[2] = in[x * 3 + 2];
    }
    o[3] = 255;
  }
}

// Stage 0: header and size. The caller checks the size and allocates before stage 1.
void run_header(JpegJob* job) {
  if (setjmp(job->jump)) {
    job->failed = 1;
    return;
  }
  j_decompress_ptr cinfo = job->cinfo;
  jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) on_error(reinterpret_cast<j_common_ptr>(cinfo));
  job->width = cinfo->image_width;
  job->height = cinfo->image_height;
  if (cinfo->jpeg_color_space == JCS_GRAYSCALE) {
    cinfo->out_color_space = JCS_GRAYSCALE;
  } else if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
    cinfo->out_color_space = JCS_CMYK;
  } else {
    cinfo->out_color_space = JCS_RGB;
  }
  job->color_space = cinfo->out_color_space;
  job->adobe_inverted = cinfo->saw_Adobe_marker ? 1 : 0;
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->do_block_smoothing = TRUE;
  cinfo->quantize_colors = FALSE;
  cinfo->dither_mode = JDITHER_NONE;
  cinfo->two_pass_quantize = FALSE;
  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->raw_data_out = FALSE;
  cinfo->buffered_image = FALSE;
  copy_exif(job);
  job->stage = 1;
}

// Stage 1: pixels, into the buffer the caller allocated.
void run_pixels(JpegJob* job) {
  if (setjmp(job->jump)) {
    job->failed = 1;
    return;
  }
  j_decompress_ptr cinfo = job->cinfo;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != job->width || cinfo->output_height != job->height) {
    on_error(reinterpret_cast<j_common_ptr>(cinfo));
  }
  const std::size_t row_bytes = static_cast<std::size_t>(cinfo->output_width) * cinfo->output_components;
  job->row = static_cast<std::uint8_t*>(std::malloc(row_bytes));
  if (job->row == nullptr) on_error(reinterpret_cast<j_common_ptr>(cinfo));
  while (cinfo->output_scanline < cinfo->output_height) {
    const std::uint32_t y = cinfo->output_scanline;
    JSAMPROW rows[1] = {job->row};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) on_error(reinterpret_cast<j_common_ptr>(cinfo));
    convert_row(job, job->rgba + static_cast<std::size_t>(y) * job->width * 4);
  }
  job->stage = 2;
}

// Creates the decompressor; 0 when its allocation failed.
int create_decompressor(JpegJob* job) {
  if (setjmp(job->jump)) return 0;
  jpeg_create_decompress(job->cinfo);
  job->cinfo->progress = &job->progress;
  job->cinfo->mem->max_memory_to_use = static_cast<long>(kMaxDecodedBytes);
  return 1;
}

}  // namespace

DecodeStatus decode_jpeg(std::string_view bytes, DecodedImage& out) {
  jpeg_decompress_struct cinfo;
  JpegJob job{};
  cinfo.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = on_error;
  job.errors.output_message = on_message;
  job.errors.emit_message = on_emit;
  job.progress.progress_monitor = on_progress;
  job.cinfo = &cinfo;
  if (create_decompressor(&job) == 0) return DecodeStatus::kMalformed;
  job.data = reinterpret_cast<const unsigned char*>(bytes.data());
  job.size = bytes.size();

  DecodeStatus status = DecodeStatus::kOk;
  std::vector<std::uint8_t> rgba;
  run_header(&job);
  if (job.failed != 0) {
    status = DecodeStatus::kMalformed;
  } else {
    const std::uint32_t components = job.color_space == JCS_GRAYSCALE ? 1 : job.color_space == JCS_CMYK ? 4 : 3;
    status = check_dimensions(job.width, job.height, components);
    if (status == DecodeStatus::kOk) {
      rgba.resize(static_cast<std::size_t>(job.width) * job.height * 4);
      job.rgba = rgba.data();
      run_pixels(&job);
      if (job.failed != 0) status = DecodeStatus::kMalformed;
    }
  }
  jpeg_destroy_decompress(&cinfo);
  if (status == DecodeStatus::kOk) {
    out.width = job.width;
    out.height = job.height;
    out.rgba = std::move(rgba);
    if (job.exif != nullptr) out.exif.assign(job.exif, job.exif + job.exif_length);
  }
  std::free(job.row);
  std::free(job.exif);
  return status;
}

}  // namespace varnel::study::cards::questions::occlusion::detail
