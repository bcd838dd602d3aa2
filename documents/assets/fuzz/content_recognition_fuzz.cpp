// Untrusted file bytes through every recogniser: no read outside the buffer, and answers that agree
// with each other (the managed-asset answer is the image answer or else the media answer; a video
// is an MP4; a box list accounts for every byte of its range).

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "documents/assets/iso_boxes.hpp"
#include "documents/assets/media_formats.hpp"
#include "documents/assets/recognition.hpp"

namespace assets = varnel::documents::assets;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_boxes(std::string_view bytes) {
  const std::optional<assets::BoxList> list = assets::boxes(bytes);
  if (!list) return;
  std::size_t count = 0, covered = 0;
  for (const assets::BoxView& box : *list) {
    check(box.type.size() == 4);
    check(box.type.data() >= bytes.data() && box.payload.data() + box.payload.size() <= bytes.data() + bytes.size());
    covered += static_cast<std::size_t>(box.payload.data() - box.type.data()) + 4 + box.payload.size();
    ++count;
  }
  check(count == list->size() && covered == bytes.size());

  std::vector<std::string_view> codes;
  if (assets::collect_sample_entries(bytes, 0, codes)) check(codes.size() <= assets::kMaxSampleEntries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const varnel::Result<assets::RecognizedType> image = assets::detect_image_bytes(bytes);
  const varnel::Result<assets::InspectedMedia> media = assets::inspect_media_bytes(bytes);
  const varnel::Result<assets::RecognizedType> managed = assets::inspect_managed_asset_bytes(bytes);
  if (image) {
    check(managed && *managed == *image);
  } else {
    check(image.error().code == assets::kUnsupportedImageCode);
    if (media) {
      check(managed && *managed == (assets::RecognizedType{media->media_type, media->extension}));
    } else {
      check(media.error().code == assets::kUnsupportedMediaCode);
      check(!managed && managed.error() == media.error());
    }
  }
  if (media && media->is_video) check(media->media_type == "video/mp4");
  if (assets::looks_like_svg(bytes)) check(image.has_value());

  const assets::Mp3Frame frame = assets::mp3_frame_length(bytes);
  if (frame.fits) check(frame.length >= 24 && frame.length <= bytes.size());

  check_boxes(bytes);
  return 0;
}
