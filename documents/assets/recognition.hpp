#pragma once

// Recognition of images, audio and video by their bytes. The library never trusts a file name,
// an extension or a reported media type: the type recognised here is the one it stores, and the
// extension the one a managed file gets on disk.
//
// Pure functions over a buffer the caller has read (no files, no state, no logging). Every read is
// bounded by the buffer: a structure that is cut short or inconsistent only means that its format
// does not match. The buffer is borrowed; nothing of it is copied, and nothing is allocated from a
// length that the bytes declare.

#include <string_view>

#include "app/foundation/error.hpp"

namespace varnel::documents::assets {

inline constexpr std::string_view kUnsupportedImageCode = "unsupported_image";
inline constexpr std::string_view kUnsupportedImageMessage = "Use a supported image file.";
inline constexpr std::string_view kUnsupportedMediaCode = "unsupported_media";
inline constexpr std::string_view kUnsupportedMediaMessage =
    "Use MP3, AAC, PCM WAV, Ogg Opus/Vorbis, M4A, or H.264/AAC MP4 media.";

// A recognised type: fixed strings, the extension without its dot.
struct RecognizedType {
  std::string_view media_type;
  std::string_view extension;

  bool operator==(const RecognizedType&) const = default;
};

struct InspectedMedia {
  std::string_view media_type;
  std::string_view extension;
  // True only for an MP4 file with an H.264 track; callers that take audio only refuse it.
  bool is_video = false;

  bool operator==(const InspectedMedia&) const = default;
};

// PNG, JPEG, GIF, WebP, BMP, TIFF, EMF, WMF or SVG, from their signatures alone (the image is not
// decoded); "unsupported_image" otherwise.
Result<RecognizedType> detect_image_bytes(std::string_view bytes);

// The SVG heuristic: within the first 4096 bytes (after a UTF-8 byte-order mark), valid UTF-8 whose
// first non-space text is "<svg", or an XML declaration with "<svg" starting in its first 2048
// bytes.
bool looks_like_svg(std::string_view bytes);

// PCM WAV, Ogg Opus or Vorbis, MP3, ADTS AAC, or MP4/M4A with H.264 or AAC sample entries, tried in
// that order; "unsupported_media" otherwise.
Result<InspectedMedia> inspect_media_bytes(std::string_view bytes);

// An image when the bytes are one, otherwise the media answer (its error included).
Result<RecognizedType> inspect_managed_asset_bytes(std::string_view bytes);

}  // namespace varnel::documents::assets
