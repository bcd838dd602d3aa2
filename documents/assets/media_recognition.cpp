#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "documents/assets/byte_order.hpp"
#include "documents/assets/iso_boxes.hpp"
#include "documents/assets/media_formats.hpp"
#include "documents/assets/recognition.hpp"

namespace varnel::documents::assets {
namespace {

using bytes::matches_at;
using bytes::u16_le;
using bytes::u32_le;
using bytes::u8;

// ---- WAV ----

constexpr std::size_t kWavMinimum = 44;
constexpr std::size_t kFmtMinimum = 16;

bool is_accepted_pcm_format(std::string_view fmt) {
  const std::uint16_t tag = u16_le(fmt, 0);
  const std::uint16_t channels = u16_le(fmt, 2);
  const std::uint32_t rate = u32_le(fmt, 4);
  const std::uint16_t bits = u16_le(fmt, 14);
  const bool pcm_or_float = tag == 1 || tag == 3;
  const bool sample_size = bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
  return pcm_or_float && channels >= 1 && channels <= 8 && rate >= 8000 && rate <= 384000 && sample_size;
}

// ---- MPEG audio ----

constexpr std::size_t kMp3Window = 1'048'576;
constexpr std::size_t kId3HeaderLength = 10;
constexpr std::size_t kMp3HeaderLength = 4;
constexpr std::size_t kMp3MinimumFrame = 24;

// Layer III bitrates in kbit/s for indexes 1 to 14.
constexpr std::array<std::uint32_t, 14> kMpeg1Bitrates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<std::uint32_t, 14> kMpeg2Bitrates = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<std::uint32_t, 3> kMpeg1Rates = {44100, 48000, 32000};

// ---- ADTS ----

constexpr std::size_t kAdtsHeaderLength = 7;

bool is_adts_header(std::string_view b, std::size_t at) {
  // Syncword and layer 0; the version and protection-absent bits may take either value.
  return u8(b, at) == 0xFF && (u8(b, at + 1) & 0xF6) == 0xF0 && ((u8(b, at + 2) >> 2) & 0x0F) != 15;
}

std::size_t adts_frame_length(std::string_view b, std::size_t at) {
  return (static_cast<std::size_t>(u8(b, at + 3) & 0x03) << 11) | (static_cast<std::size_t>(u8(b, at + 4)) << 3) |
         (u8(b, at + 5) >> 5);
}

// ---- MP4 ----

constexpr std::array<std::string_view, 7> kAcceptedBrands = {"M4V ", "M4A ", "avc1", "iso2", "isom", "mp41", "mp42"};

bool is_accepted_brand(std::string_view brand) {
  for (std::string_view accepted : kAcceptedBrands) {
    if (brand == accepted) return true;
  }
  return false;
}

bool has_accepted_brand(std::string_view ftyp) {
  if (ftyp.size() < 8) return false;
  if (is_accepted_brand(ftyp.substr(0, 4))) return true;
  // Compatible brands follow the major brand and its minor version, in whole 4-byte groups.
  for (std::size_t at = 8; at + 4 <= ftyp.size(); at += 4) {
    if (is_accepted_brand(ftyp.substr(at, 4))) return true;
  }
  return false;
}

}  // namespace

bool is_pcm_wav(std::string_view b) {
  if (b.size() < kWavMinimum || !matches_at(b, 0, "RIFF") || !matches_at(b, 8, "WAVE")) return false;
  const std::uint64_t riff_size = u32_le(b, 4);
  if (riff_size < 12 || riff_size + 8 > b.size()) return false;
  const std::uint64_t riff_end = riff_size + 8;

  bool format_good = false;
  std::uint64_t data_size = 0;
  // Every chunk header read below starts at most at riff_size, so its 8 bytes end within
  // riff_end, inside the buffer; each step advances at least 8 bytes.
  for (std::uint64_t offset = 12; offset <= riff_size;) {
    const auto at = static_cast<std::size_t>(offset);
    const std::uint64_t size = u32_le(b, at + 4);
    const std::uint64_t payload_end = offset + 8 + size;
    if (payload_end > riff_end) return false;
    const std::string_view payload = b.substr(at + 8, static_cast<std::size_t>(size));
    if (matches_at(b, at, "fmt ")) {
      if (payload.size() >= kFmtMinimum) format_good = is_accepted_pcm_format(payload);
    } else if (matches_at(b, at, "data")) {
      data_size = size;
    }
    offset = payload_end + (size & 1);
  }
  return format_good && data_size != 0;
}

bool is_ogg_opus_or_vorbis(std::string_view b) {
  constexpr std::size_t kPageHeader = 27;
  if (b.size() < kPageHeader + 1 || !matches_at(b, 0, "OggS") || u8(b, 4) != 0) return false;
  const std::size_t segments = u8(b, 26);
  if (segments == 0 || kPageHeader + segments > b.size()) return false;

  // The first packet ends at the first lacing value below 255.
  std::size_t packet = 0;
  bool complete = false;
  for (std::size_t i = 0; i < segments && !complete; ++i) {
    const std::uint8_t lacing = u8(b, kPageHeader + i);
    packet += lacing;
    complete = lacing < 255;
  }
  if (!complete || packet == 0) return false;
  const std::size_t start = kPageHeader + segments;
  if (packet > b.size() - start) return false;
  const std::string_view first = b.substr(start, packet);
  return first.starts_with("OpusHead") || first.starts_with("\x01" "vorbis");
}

Mp3Frame mp3_frame_length(std::string_view b) {
  if (b.size() < kMp3HeaderLength || u8(b, 0) != 0xFF || (u8(b, 1) & 0xE0) != 0xE0) return {};
  const unsigned version = (u8(b, 1) >> 3) & 0x03;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const unsigned layer = (u8(b, 1) >> 1) & 0x03;    // 1: Layer III
  const unsigned bitrate_index = u8(b, 2) >> 4;
  const unsigned rate_index = (u8(b, 2) >> 2) & 0x03;
  const bool padding = (u8(b, 2) & 0x02) != 0;
  if (version == 1 || layer != 1 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return {};

  const bool mpeg1 = version == 3;
  const std::uint32_t bitrate = (mpeg1 ? kMpeg1Bitrates : kMpeg2Bitrates)[bitrate_index - 1];
  std::uint32_t rate = kMpeg1Rates[rate_index];
  if (version == 2) rate /= 2;
  if (version == 0) rate /= 4;
  const std::size_t length = (mpeg1 ? bitrate * 144000 : bitrate * 72000) / rate + (padding ? 1 : 0);
  if (length < kMp3MinimumFrame) return {};
  return {length <= b.size(), length};
}

bool is_mp3(std::string_view b) {
  std::size_t start = 0;
  if (b.starts_with("ID3")) {
    if (b.size() < kId3HeaderLength) return false;
    std::size_t tag_size = 0;
    for (std::size_t i = 6; i < kId3HeaderLength; ++i) {
      if (u8(b, i) >= 0x80) return false;
      tag_size = (tag_size << 7) | u8(b, i);
    }
    start = kId3HeaderLength + tag_size;
    if (start >= b.size()) return false;
  }
  const std::size_t window_end = std::min(start + kMp3Window, b.size());
  if (window_end < start + kMp3HeaderLength) return false;
  const std::size_t end = window_end - kMp3HeaderLength;
  for (std::size_t offset = start; offset < end; ++offset) {
    const Mp3Frame first = mp3_frame_length(b.substr(offset));
    if (!first.fits) continue;
    // A header needs 4 bytes, so the second frame fitting implies the 4 bytes after the first.
    if (mp3_frame_length(b.substr(offset + first.length)).fits) return true;
  }
  return false;
}

bool is_adts_aac(std::string_view b) {
  if (b.size() < kAdtsHeaderLength || !is_adts_header(b, 0)) return false;
  const std::size_t first = adts_frame_length(b, 0);
  if (first < kAdtsHeaderLength || first + kAdtsHeaderLength > b.size()) return false;
  if (!is_adts_header(b, first)) return false;
  const std::size_t second = adts_frame_length(b, first);
  return second >= kAdtsHeaderLength && second <= b.size() - first;
}

std::optional<InspectedMedia> inspect_mp4(std::string_view b) {
  const std::optional<BoxList> top = boxes(b);
  if (!top) return std::nullopt;

  std::optional<BoxView> ftyp;
  bool has_moov = false, has_mdat = false;
  for (const BoxView& box : *top) {
    if (box.type == "ftyp" && !ftyp) ftyp = box;
    has_moov = has_moov || box.type == "moov";
    has_mdat = has_mdat || box.type == "mdat";
  }
  if (!ftyp || !has_accepted_brand(ftyp->payload) || !has_moov || !has_mdat) return std::nullopt;

  std::vector<std::string_view> codes;
  for (const BoxView& box : *top) {
    if (box.type == "moov" && !collect_sample_entries(box.payload, 0, codes)) return std::nullopt;
  }
  bool h264 = false, aac = false;
  for (std::string_view code : codes) {
    h264 = h264 || code == "avc1" || code == "avc3";
    aac = aac || code == "mp4a";
  }
  if (h264) return InspectedMedia{"video/mp4", "mp4", true};
  if (aac) return InspectedMedia{"audio/mp4", "m4a", false};
  return std::nullopt;
}

Result<InspectedMedia> inspect_media_bytes(std::string_view b) {
  if (is_pcm_wav(b)) return InspectedMedia{"audio/wav", "wav", false};
  if (is_ogg_opus_or_vorbis(b)) return InspectedMedia{"audio/ogg", "ogg", false};
  if (is_mp3(b)) return InspectedMedia{"audio/mpeg", "mp3", false};
  if (is_adts_aac(b)) return InspectedMedia{"audio/aac", "aac", false};
  if (std::optional<InspectedMedia> mp4 = inspect_mp4(b)) return *mp4;
  return fail(std::string(kUnsupportedMediaCode), std::string(kUnsupportedMediaMessage));
}

Result<RecognizedType> inspect_managed_asset_bytes(std::string_view b) {
  if (Result<RecognizedType> image = detect_image_bytes(b)) return image;
  const InspectedMedia media = VARNEL_TRY(inspect_media_bytes(b));
  return RecognizedType{media.media_type, media.extension};
}

}  // namespace varnel::documents::assets
