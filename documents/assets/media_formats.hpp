#pragma once

// The format tests behind inspect_media_bytes, one per container, for the recognition and its
// tests. Each reads only within the buffer and answers whether the bytes are of its format.

#include <cstddef>
#include <optional>
#include <string_view>

#include "documents/assets/recognition.hpp"

namespace varnel::documents::assets {

// RIFF/WAVE whose last format chunk is integer or floating-point PCM within the accepted channel,
// rate and sample-size ranges, with a non-empty data chunk, every chunk inside the RIFF size.
bool is_pcm_wav(std::string_view bytes);

// An Ogg first page whose first packet, complete on that page, is an Opus or Vorbis header.
bool is_ogg_opus_or_vorbis(std::string_view bytes);

// Two consecutive whole MPEG Layer III frames within the first MiB after an optional ID3v2 tag.
bool is_mp3(std::string_view bytes);

// Two consecutive ADTS frame headers at the start, the first frame and the second header inside
// the buffer.
bool is_adts_aac(std::string_view bytes);

// One MPEG audio frame header at the start of the bytes.
struct Mp3Frame {
  bool fits = false;        // a valid Layer III header whose whole frame lies within the bytes
  std::size_t length = 0;   // the frame length in bytes; 0 when the header is not valid
};
Mp3Frame mp3_frame_length(std::string_view bytes);

// The MP4 family: "video/mp4" when a sample entry is H.264, "audio/mp4" (m4a) when one is AAC.
std::optional<InspectedMedia> inspect_mp4(std::string_view bytes);

}  // namespace varnel::documents::assets
