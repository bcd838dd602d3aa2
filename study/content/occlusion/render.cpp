// Rendering one occlusion presentation: the masks painted into a copy of the canonical raster
// at full resolution, one resize to the requested edge, a fingerprint of what the rendering
// depends on, and the PNG.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "study/content/occlusion/canonical_image.hpp"
#include "study/content/occlusion/sha256.hpp"

namespace varnel::study::cards::questions::occlusion {
namespace {

constexpr std::uint32_t kU32Max = 0xFFFFFFFFu;

std::uint32_t clamp_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(kU32Max)) return kU32Max;
  return static_cast<std::uint32_t>(v);
}

// The rectangle rounded outwards plus one pixel on every side, clipped: [begin, end).
std::pair<std::uint32_t, std::uint32_t> span(double start, double length, std::uint32_t size) {
  const std::uint32_t low = clamp_u32(std::floor(start * size));
  const std::uint32_t high = clamp_u32(std::ceil((start + length) * size));
  const std::uint32_t begin = std::min(low == 0 ? 0 : low - 1, size);
  const std::uint32_t end = std::min(high == kU32Max ? kU32Max : high + 1, size);
  return {begin, end};
}

void paint(std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h, const NormalizedRect& rect) {
  const auto [row_begin, row_end] = span(rect.y, rect.height, h);
  const auto [col_begin, col_end] = span(rect.x, rect.width, w);
  if (row_begin >= row_end || col_begin >= col_end) return;
  for (std::uint32_t y = row_begin; y < row_end; ++y) {
    std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * w * 4;
    for (std::uint32_t x = col_begin; x < col_end; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4, kMaskColor, 4);
  }
}

// Triangle-filter weights for resampling n samples to m: for each output sample, its first
// input index and normalised weights.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::vector<float>> weights;
};

Taps triangle_taps(std::uint32_t n, std::uint32_t m) {
  Taps taps;
  taps.first.resize(m);
  taps.weights.resize(m);
  const double ratio = static_cast<double>(n) / m;
  const double scale = std::max(ratio, 1.0);  // widen the kernel when shrinking
  for (std::uint32_t i = 0; i < m; ++i) {
    const double center = (i + 0.5) * ratio;
    const auto left = static_cast<std::int64_t>(std::floor(center - scale));
    const auto right = static_cast<std::int64_t>(std::ceil(center + scale));
    const std::uint32_t begin = static_cast<std::uint32_t>(std::max<std::int64_t>(0, left));
    const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::int64_t>(n, right));
    std::vector<float> w;
    double total = 0;
    for (std::uint32_t j = begin; j < end; ++j) {
      const double weight = std::max(0.0, 1.0 - std::fabs((j + 0.5 - center) / scale));
      w.push_back(static_cast<float>(weight));
      total += weight;
    }
    if (total <= 0) {  // cannot happen for m <= n, kept so that no division by zero is possible
      w.assign(1, 1.0f);
      taps.first[i] = std::min(static_cast<std::uint32_t>(center), n - 1);
    } else {
      for (auto& v : w) v = static_cast<float>(v / total);
      taps.first[i] = begin;
    }
    taps.weights[i] = std::move(w);
  }
  return taps;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

std::vector<std::uint8_t> resize(const std::vector<std::uint8_t>& src, std::uint32_t w, std::uint32_t h,
                                 std::uint32_t out_w, std::uint32_t out_h) {
  const Taps horizontal = triangle_taps(w, out_w);
  std::vector<std::uint8_t> middle(static_cast<std::size_t>(out_w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = src.data() + static_cast<std::size_t>(y) * w * 4;
    std::uint8_t* out = middle.data() + static_cast<std::size_t>(y) * out_w * 4;
    for (std::uint32_t x = 0; x < out_w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const auto& weights = horizontal.weights[x];
      for (std::size_t k = 0; k < weights.size(); ++k) {
        const std::uint8_t* p = row + (static_cast<std::size_t>(horizontal.first[x]) + k) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += weights[k] * p[c];
      }
      for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(x) * 4 + c] = to_byte(acc[c]);
    }
  }
  const Taps vertical = triangle_taps(h, out_h);
  std::vector<std::uint8_t> result(static_cast<std::size_t>(out_w) * out_h * 4);
  const std::size_t stride = static_cast<std::size_t>(out_w) * 4;
  std::vector<float> acc(stride);
  for (std::uint32_t y = 0; y < out_h; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const auto& weights = vertical.weights[y];
    for (std::size_t k = 0; k < weights.size(); ++k) {
      const std::uint8_t* row = middle.data() + (static_cast<std::size_t>(vertical.first[y]) + k) * stride;
      for (std::size_t i = 0; i < stride; ++i) acc[i] += weights[k] * row[i];
    }
    std::uint8_t* out = result.data() + static_cast<std::size_t>(y) * stride;
    for (std::size_t i = 0; i < stride; ++i) out[i] = to_byte(acc[i]);
  }
  return result;
}

}  // namespace

Result<RenderedOcclusionImage> CanonicalImage::render(const CanonicalImage& image, const ValidatedQuestion& question,
                                                      std::string_view presentation_key, bool revealed,
                                                      std::uint32_t max_edge) {
  if (max_edge == 0 || max_edge > kMaxOutputEdge) {
    return fail(std::string(kErrorCode), "Choose a supported occlusion image resolution.");
  }
  auto plan = VARNEL_TRY(question.occlusion_mask_plan(presentation_key));
  const std::set<std::string> targets(plan.target_mask_ids.begin(), plan.target_mask_ids.end());

  RenderedOcclusionImage out;
  if (!revealed) {
    for (const auto& mask : plan.masks) {
      if (targets.count(mask.id) != 0) out.target_rects.push_back(mask.rect);
    }
  }
  const std::uint32_t w = image.width_;
  const std::uint32_t h = image.height_;
  std::vector<std::uint8_t> pixels = image.pixels_;
  if (!revealed) {
    for (const auto& mask : plan.masks) paint(pixels, w, h, mask.rect);
  }

  out.width = w;
  out.height = h;
  const std::uint32_t longer = std::max(w, h);
  if (longer > max_edge) {
    out.width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{w} * max_edge / longer));
    out.height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{h} * max_edge / longer));
    pixels = resize(pixels, w, h, out.width, out.height);
  }

  // Masks enter in plan order: the order the mask plan gives them, which is the authored order.
  Sha256 digest;
  digest.update_u32_le(kRenderVersion);
  digest.update(image.pixel_fingerprint_);
  digest.update_u32_le(out.width);
  digest.update_u32_le(out.height);
  const unsigned char revealed_byte = revealed ? 1 : 0;
  digest.update(&revealed_byte, 1);
  for (const auto& mask : plan.masks) {
    digest.update(mask.id);
    const unsigned char target = targets.count(mask.id) != 0 ? 1 : 0;
    digest.update(&target, 1);
    digest.update_f64_le(mask.rect.x);
    digest.update_f64_le(mask.rect.y);
    digest.update_f64_le(mask.rect.width);
    digest.update_f64_le(mask.rect.height);
  }
  out.fingerprint = digest.hex();

  const PngCompression level =
      std::max(out.width, out.height) <= kFastCompressionEdge ? PngCompression::kFast : PngCompression::kDefault;
  auto png = VARNEL_TRY(
      encode_png_with_quality(pixels.data(), out.width, out.height, level, PngFilter::kSub));
  out.png = std::move(png);
  return out;
}

}  // namespace varnel::study::cards::questions::occlusion
