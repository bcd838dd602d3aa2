// WebP through libwebp, with its demuxer for the EXIF chunk. libwebp reports errors as return
// values, and the output buffer is ours, allocated after the size checks.

#include <webp/decode.h>
#include <webp/demux.h>

#include "study/content/occlusion/canonical_image.hpp"
#include "study/content/occlusion/decoders.hpp"

namespace varnel::study::cards::questions::occlusion::detail {

DecodeStatus decode_webp(std::string_view bytes, DecodedImage& out) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return DecodeStatus::kMalformed;
  if (features.has_animation) return DecodeStatus::kAnimated;
  if (features.width < 0 || features.height < 0) return DecodeStatus::kMalformed;
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  // WebP is bounded by its pixel count alone.
  if (auto status = check_dimensions(width, height, 0); status != DecodeStatus::kOk) return status;

  std::vector<std::uint8_t> exif;
  WebPData webp{data, bytes.size()};
  WebPDemuxer* demux = WebPDemux(&webp);
  if (demux == nullptr) return DecodeStatus::kMalformed;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    exif.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);

  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> rgba(stride * height);
  if (WebPDecodeRGBAInto(data, bytes.size(), rgba.data(), rgba.size(), static_cast<int>(stride)) == nullptr) {
    return DecodeStatus::kMalformed;
  }
  out.width = width;
  out.height = height;
  out.rgba = std::move(rgba);
  out.exif = std::move(exif);
  return DecodeStatus::kOk;
}

}  // namespace varnel::study::cards::questions::occlusion::detail
