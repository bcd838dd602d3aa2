// Recognition of real files made on this machine by Debian's encoders (fixtures/make.sh), and of
// those files cut short or with their lengths made to lie.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "documents/assets/iso_boxes.hpp"
#include "documents/assets/media_formats.hpp"
#include "documents/assets/recognition.hpp"
#include "documents/assets/tests/recognition_test_support.hpp"

namespace varnel::documents::assets {
namespace {

using testing::put_u16_le;
using testing::put_u32_be;
using testing::put_u32_le;
using testing::read_fixture;

// Which of the media format tests accept the bytes, as letters in the order they are tried:
// W(AV), O(gg), M(P3), A(DTS), 4 (MP4).
std::string accepting_formats(std::string_view bytes) {
  std::string out;
  if (is_pcm_wav(bytes)) out += 'W';
  if (is_ogg_opus_or_vorbis(bytes)) out += 'O';
  if (is_mp3(bytes)) out += 'M';
  if (is_adts_aac(bytes)) out += 'A';
  if (inspect_mp4(bytes)) out += '4';
  return out;
}

std::string describe_image(std::string_view bytes) {
  Result<RecognizedType> image = detect_image_bytes(bytes);
  if (!image) return image.error().code;
  return std::string(image->media_type) + " " + std::string(image->extension);
}

std::string describe_media(std::string_view bytes) {
  Result<InspectedMedia> media = inspect_media_bytes(bytes);
  if (!media) return media.error().code;
  return std::string(media->media_type) + " " + std::string(media->extension) + (media->is_video ? " video" : "");
}

TEST(FixtureRecognition, EveryFixtureIsRecognisedByItsBytesAlone) {
  struct Case {
    const char* file;
    const char* image;    // detect_image_bytes
    const char* media;    // inspect_media_bytes
    const char* formats;  // the media format tests that accept it
  };
  const Case cases[] = {
      {"image.png", "image/png png", "unsupported_media", ""},
      {"image.jpg", "image/jpeg jpg", "unsupported_media", ""},
      {"image.gif", "image/gif gif", "unsupported_media", ""},
      {"image.webp", "image/webp webp", "unsupported_media", ""},
      {"image.bmp", "image/bmp bmp", "unsupported_media", ""},
      {"image.tif", "image/tiff tif", "unsupported_media", ""},
      {"image_msb.tif", "image/tiff tif", "unsupported_media", ""},
      {"image.emf", "image/emf emf", "unsupported_media", ""},
      {"image_placeable.wmf", "image/wmf wmf", "unsupported_media", ""},
      {"image_plain.wmf", "image/wmf wmf", "unsupported_media", ""},
      {"image.svg", "image/svg+xml svg", "unsupported_media", ""},
      {"image_declared.svg", "image/svg+xml svg", "unsupported_media", ""},
      {"pcm16_mono.wav", "unsupported_image", "audio/wav wav", "W"},
      {"pcm24_stereo.wav", "unsupported_image", "audio/wav wav", "W"},
      {"pcm8.wav", "unsupported_image", "audio/wav wav", "W"},
      {"float32.wav", "unsupported_image", "audio/wav wav", "W"},
      {"ffmpeg_list.wav", "unsupported_image", "audio/wav wav", "W"},
      {"extensible.wav", "unsupported_image", "unsupported_media", ""},
      {"adpcm.wav", "unsupported_image", "unsupported_media", ""},
      {"opus.ogg", "unsupported_image", "audio/ogg ogg", "O"},
      {"vorbis.ogg", "unsupported_image", "audio/ogg ogg", "O"},
      {"flac.ogg", "unsupported_image", "unsupported_media", ""},
      {"speex.ogg", "unsupported_image", "unsupported_media", ""},
      {"mpeg1.mp3", "unsupported_image", "audio/mpeg mp3", "M"},
      {"mpeg25.mp3", "unsupported_image", "audio/mpeg mp3", "M"},
      {"id3_mpeg2.mp3", "unsupported_image", "audio/mpeg mp3", "M"},
      {"aac.aac", "unsupported_image", "audio/aac aac", "A"},
      {"m4a.m4a", "unsupported_image", "audio/mp4 m4a", "4"},
      {"h264.mp4", "unsupported_image", "video/mp4 mp4 video", "4"},
      {"faststart.mp4", "unsupported_image", "video/mp4 mp4 video", "4"},
      {"avc3.mp4", "unsupported_image", "video/mp4 mp4 video", "4"},
      {"h264_aac.mp4", "unsupported_image", "video/mp4 mp4 video", "4"},
      {"hevc.mp4", "unsupported_image", "unsupported_media", ""},
      {"opus_in.mp4", "unsupported_image", "unsupported_media", ""},
      {"quicktime.mov", "unsupported_image", "unsupported_media", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read_fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << "missing fixture";
    EXPECT_EQ(describe_image(bytes), c.image);
    EXPECT_EQ(describe_media(bytes), c.media);
    EXPECT_EQ(accepting_formats(bytes), c.formats);

    // Image first, then media; the media error is the one answered.
    Result<RecognizedType> managed = inspect_managed_asset_bytes(bytes);
    if (std::string(c.image) != "unsupported_image") {
      ASSERT_TRUE(managed.has_value());
      EXPECT_EQ(*managed, *detect_image_bytes(bytes));
    } else if (std::string(c.media) != "unsupported_media") {
      ASSERT_TRUE(managed.has_value());
      Result<InspectedMedia> media = inspect_media_bytes(bytes);
      EXPECT_EQ(*managed, (RecognizedType{media->media_type, media->extension}));
    } else {
      ASSERT_FALSE(managed.has_value());
      EXPECT_EQ(managed.error(), CommandError(std::string(kUnsupportedMediaCode), std::string(kUnsupportedMediaMessage)));
    }
  }
}

TEST(FixtureRecognition, SampleEntriesOfTheMp4Fixtures) {
  struct Case {
    const char* file;
    std::vector<std::string_view> codes;
  };
  const Case cases[] = {
      {"h264.mp4", {"avc1"}},         {"avc3.mp4", {"avc3"}},        {"h264_aac.mp4", {"avc1", "mp4a"}},
      {"m4a.m4a", {"mp4a"}},          {"hevc.mp4", {"hev1"}},        {"opus_in.mp4", {"Opus"}},
      {"quicktime.mov", {"avc1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = read_fixture(c.file);
    std::optional<BoxList> top = boxes(bytes);
    ASSERT_TRUE(top.has_value());
    std::vector<std::string_view> codes;
    for (const BoxView& b : *top) {
      if (b.type == "moov") {
        EXPECT_TRUE(collect_sample_entries(b.payload, 0, codes));
      }
    }
    EXPECT_EQ(codes, c.codes);
  }
}

// No prefix of a WAV or MP4 file is that format: both declare their whole length. An Ogg prefix
// is Ogg once it holds the first page's header, its lacing values and the first packet.
TEST(FixtureRecognition, FilesCutShort) {
  for (const char* file : {"pcm16_mono.wav", "ffmpeg_list.wav", "m4a.m4a", "h264_aac.mp4", "faststart.mp4"}) {
    SCOPED_TRACE(file);
    const std::string bytes = read_fixture(file);
    ASSERT_FALSE(bytes.empty());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      ASSERT_EQ(accepting_formats(std::string_view(bytes).substr(0, length)), "") << length;
    }
  }
  for (const char* file : {"opus.ogg", "vorbis.ogg"}) {
    SCOPED_TRACE(file);
    const std::string bytes = read_fixture(file);
    ASSERT_GE(bytes.size(), 28u);
    const std::size_t segments = static_cast<unsigned char>(bytes[26]);
    std::size_t packet = 0;
    for (std::size_t i = 0; i < segments; ++i) {
      packet += static_cast<unsigned char>(bytes[27 + i]);
      if (static_cast<unsigned char>(bytes[27 + i]) < 255) break;
    }
    const std::size_t needed = 27 + segments + packet;
    for (std::size_t length = 0; length <= std::min(bytes.size(), needed + 64); ++length) {
      ASSERT_EQ(is_ogg_opus_or_vorbis(std::string_view(bytes).substr(0, length)), length >= needed) << length;
    }
  }
  // MP3 needs two whole frames after the tag; ADTS the first frame, the second header and no
  // second frame longer than what remains.
  auto shortest_accepted = [](std::string_view bytes) {
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      if (!accepting_formats(bytes.substr(0, length)).empty()) return length;
    }
    return bytes.size() + 1;
  };
  for (const char* file : {"mpeg1.mp3", "mpeg25.mp3", "id3_mpeg2.mp3"}) {
    SCOPED_TRACE(file);
    const std::string bytes = read_fixture(file);
    std::size_t start = 0;
    if (bytes.starts_with("ID3")) {
      for (std::size_t i = 6; i < 10; ++i) start = (start << 7) | static_cast<unsigned char>(bytes[i]);
      start += 10;
    }
    const Mp3Frame first = mp3_frame_length(std::string_view(bytes).substr(start));
    ASSERT_TRUE(first.fits);
    const Mp3Frame second = mp3_frame_length(std::string_view(bytes).substr(start + first.length));
    ASSERT_TRUE(second.fits);
    EXPECT_EQ(shortest_accepted(bytes), start + first.length + second.length);
  }
  const std::string aac = read_fixture("aac.aac");
  auto adts_length = [&](std::size_t at) {
    return ((static_cast<unsigned char>(aac[at + 3]) & 3u) << 11) |
           (static_cast<std::size_t>(static_cast<unsigned char>(aac[at + 4])) << 3) |
           (static_cast<unsigned char>(aac[at + 5]) >> 5);
  };
  const std::size_t first = adts_length(0);
  EXPECT_EQ(shortest_accepted(aac), first + std::max<std::size_t>(7, adts_length(first)));
}

// Each case edits one field of a real file.
TEST(FixtureRecognition, WavFieldsThatLie) {
  const std::string original = read_fixture("pcm16_mono.wav");
  ASSERT_GE(original.size(), 44u);
  const std::size_t fmt = original.find("fmt ");
  const std::size_t data = original.find("data");
  ASSERT_NE(fmt, std::string::npos);
  ASSERT_NE(data, std::string::npos);
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    bool wav;
  };
  const Case cases[] = {
      {"unchanged", [](std::string&) {}, true},
      {"RIFF size 8 too large", [&](std::string& b) { put_u32_le(b, 4, static_cast<std::uint32_t>(b.size())); }, false},
      {"RIFF size 0xFFFFFFFF", [](std::string& b) { put_u32_le(b, 4, 0xFFFFFFFFu); }, false},
      {"RIFF size 11", [](std::string& b) { put_u32_le(b, 4, 11); }, false},
      {"RIFF size ends before the data chunk", [&](std::string& b) { put_u32_le(b, 4, static_cast<std::uint32_t>(data)); }, false},
      {"trailing bytes after the RIFF size",
       [](std::string& b) { b += std::string(10, 'x'); }, true},
      {"data size 0", [&](std::string& b) { put_u32_le(b, data + 4, 0); }, false},
      {"data size 0xFFFFFFFF", [&](std::string& b) { put_u32_le(b, data + 4, 0xFFFFFFFFu); }, false},
      {"data size one past the RIFF end",
       [&](std::string& b) { put_u32_le(b, data + 4, static_cast<std::uint32_t>(b.size() - data - 8 + 1)); }, false},
      {"fmt size 0xFFFFFFF8", [&](std::string& b) { put_u32_le(b, fmt + 4, 0xFFFFFFF8u); }, false},
      {"format tag 0xFFFE", [&](std::string& b) { put_u16_le(b, fmt + 8, 0xFFFE); }, false},
      {"format tag 3", [&](std::string& b) { put_u16_le(b, fmt + 8, 3); }, true},
      {"format tag 2", [&](std::string& b) { put_u16_le(b, fmt + 8, 2); }, false},
      {"0 channels", [&](std::string& b) { put_u16_le(b, fmt + 10, 0); }, false},
      {"8 channels", [&](std::string& b) { put_u16_le(b, fmt + 10, 8); }, true},
      {"9 channels", [&](std::string& b) { put_u16_le(b, fmt + 10, 9); }, false},
      {"7999 Hz", [&](std::string& b) { put_u32_le(b, fmt + 12, 7999); }, false},
      {"384000 Hz", [&](std::string& b) { put_u32_le(b, fmt + 12, 384000); }, true},
      {"384001 Hz", [&](std::string& b) { put_u32_le(b, fmt + 12, 384001); }, false},
      {"12 bits", [&](std::string& b) { put_u16_le(b, fmt + 22, 12); }, false},
      {"64 bits", [&](std::string& b) { put_u16_le(b, fmt + 22, 64); }, true},
      {"fmt renamed", [&](std::string& b) { b[fmt] = 'F'; }, false},
      {"WAVE renamed", [](std::string& b) { b[8] = 'w'; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original;
    c.edit(bytes);
    EXPECT_EQ(is_pcm_wav(bytes), c.wav);
    EXPECT_EQ(describe_media(bytes), c.wav ? "audio/wav wav" : "unsupported_media");
  }
}

// A later format chunk decides, a short one is ignored, a later data chunk replaces the size, and
// an odd chunk is followed by its pad byte.
TEST(FixtureRecognition, WavChunkOrder) {
  const std::string original = read_fixture("pcm16_mono.wav");
  const std::size_t data = original.find("data");
  ASSERT_NE(data, std::string::npos);
  const std::string head = original.substr(0, data);
  const std::string tail = original.substr(data);
  auto chunk = [](std::string_view id, std::string payload) {
    std::string c = std::string(id) + std::string(4, '\0') + payload;
    put_u32_le(c, 4, static_cast<std::uint32_t>(payload.size()));
    if (payload.size() % 2 == 1) c += '\0';
    return c;
  };
  auto riff = [](std::string body) {
    put_u32_le(body, 4, static_cast<std::uint32_t>(body.size() - 8));
    return body;
  };
  std::string adpcm_fmt = original.substr(original.find("fmt ") + 8, 16);
  put_u16_le(adpcm_fmt, 0, 2);
  std::string empty_data = chunk("data", "");

  EXPECT_TRUE(is_pcm_wav(riff(head + chunk("odd ", "abc") + tail)));
  EXPECT_TRUE(is_pcm_wav(riff(head + chunk("fmt ", "short") + tail)));
  EXPECT_FALSE(is_pcm_wav(riff(head + chunk("fmt ", adpcm_fmt) + tail)));
  EXPECT_TRUE(is_pcm_wav(riff(head + empty_data + tail)));
  // The last chunk header starts exactly at the RIFF size: it is read, and its empty data chunk
  // replaces the earlier size.
  std::string later_empty = riff(head + tail + empty_data);
  EXPECT_FALSE(is_pcm_wav(later_empty));
  // One byte less in the RIFF size puts that header past it: the walk ends before it.
  put_u32_le(later_empty, 4, static_cast<std::uint32_t>(later_empty.size() - 9));
  EXPECT_TRUE(is_pcm_wav(later_empty));
}

TEST(FixtureRecognition, OggFieldsThatLie) {
  const std::string original = read_fixture("opus.ogg");
  ASSERT_GE(original.size(), 28u);
  const std::size_t segments = static_cast<unsigned char>(original[26]);
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    bool ogg;
  };
  const Case cases[] = {
      {"unchanged", [](std::string&) {}, true},
      {"version 1", [](std::string& b) { b[4] = 1; }, false},
      {"no segments", [](std::string& b) { b[26] = 0; }, false},
      {"255 segments past the end", [](std::string& b) { b.resize(200); b[26] = static_cast<char>(255); }, false},
      {"every lacing value 255",
       [&](std::string& b) {
         for (std::size_t i = 0; i < segments; ++i) b[27 + i] = static_cast<char>(255);
       },
       false},
      {"first packet empty", [](std::string& b) { b[27] = 0; }, false},
      {"first packet runs past the end",
       [&](std::string& b) { b.resize(27 + segments + static_cast<unsigned char>(b[27]) - 1); }, false},
      {"Opus header renamed", [&](std::string& b) { b[27 + segments] = 'o'; }, false},
      {"packet of 7 bytes cannot hold OpusHead",
       [&](std::string& b) { b[27] = 7; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original;
    c.edit(bytes);
    EXPECT_EQ(is_ogg_opus_or_vorbis(bytes), c.ogg);
  }
}

TEST(FixtureRecognition, Mp3TagsAndSearchWindow) {
  const std::string frames = read_fixture("mpeg1.mp3");
  ASSERT_TRUE(mp3_frame_length(frames).fits);
  auto id3 = [](std::array<unsigned char, 4> size) {
    std::string tag = "ID3\x03";
    tag += '\0';
    tag += '\0';
    for (unsigned char b : size) tag += static_cast<char>(b);
    return tag;
  };
  // A tag of 0x7F7F7F7F bytes (256 MiB) declares its frames beyond any buffer: not MP3, and
  // nothing is read or allocated for it.
  EXPECT_TRUE(is_mp3(id3({0, 0, 0, 20}) + std::string(20, '\0') + frames));
  EXPECT_FALSE(is_mp3(id3({0x7F, 0x7F, 0x7F, 0x7F}) + frames));
  EXPECT_FALSE(is_mp3(id3({0, 0, 0x80, 0}) + frames));
  EXPECT_FALSE(is_mp3("ID3\x03"));
  // The tag ends exactly at the end of the buffer.
  EXPECT_FALSE(is_mp3(id3({0, 0, 0, 0})));
  // A tag is never ADTS either.
  EXPECT_FALSE(is_adts_aac(id3({0, 0, 0, 0}) + read_fixture("aac.aac")));

  // Frames are found while the first begins less than 1,048,572 bytes after the start.
  EXPECT_TRUE(is_mp3(std::string(1'048'571, '\0') + frames));
  EXPECT_FALSE(is_mp3(std::string(1'048'572, '\0') + frames));
  EXPECT_TRUE(is_mp3(id3({0, 0, 0, 0}) + std::string(1'048'571, '\0') + frames));
  EXPECT_FALSE(is_mp3(id3({0, 0, 0, 0}) + std::string(1'048'572, '\0') + frames));
}

TEST(FixtureRecognition, AdtsFieldsThatLie) {
  const std::string original = read_fixture("aac.aac");
  ASSERT_GE(original.size(), 14u);
  auto set_length = [](std::string& b, std::size_t at, std::size_t length) {
    b[at + 3] = static_cast<char>((static_cast<unsigned char>(b[at + 3]) & 0xFC) | ((length >> 11) & 0x03));
    b[at + 4] = static_cast<char>((length >> 3) & 0xFF);
    b[at + 5] = static_cast<char>((static_cast<unsigned char>(b[at + 5]) & 0x1F) | ((length & 0x07) << 5));
  };
  const std::size_t first = ((static_cast<unsigned char>(original[3]) & 3u) << 11) |
                            (static_cast<std::size_t>(static_cast<unsigned char>(original[4])) << 3) |
                            (static_cast<unsigned char>(original[5]) >> 5);
  ASSERT_GE(first, 7u);
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    bool adts;
  };
  const Case cases[] = {
      {"unchanged", [](std::string&) {}, true},
      {"first frame length 6", [&](std::string& b) { set_length(b, 0, 6); }, false},
      {"first frame length 8191", [&](std::string& b) { set_length(b, 0, 8191); }, false},
      {"second frame length 6", [&](std::string& b) { set_length(b, first, 6); }, false},
      {"second frame runs past the end",
       [&](std::string& b) { set_length(b, first, b.size() - first + 1); }, false},
      {"second frame ends at the end", [&](std::string& b) { set_length(b, first, b.size() - first); }, true},
      {"sampling index 15", [](std::string& b) { b[2] = static_cast<char>(b[2] | 0x3C); }, false},
      {"layer 1", [](std::string& b) { b[1] = static_cast<char>(b[1] | 0x02); }, false},
      {"only the first frame and 6 bytes", [&](std::string& b) { b.resize(first + 6); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original;
    c.edit(bytes);
    EXPECT_EQ(is_adts_aac(bytes), c.adts);
  }
}

TEST(FixtureRecognition, Mp4FieldsThatLie) {
  const std::string original = read_fixture("h264_aac.mp4");
  ASSERT_FALSE(original.empty());
  const std::size_t stsd = original.find("stsd");
  const std::size_t mdat = original.find("mdat");
  const std::size_t moov = original.find("moov");
  ASSERT_NE(stsd, std::string::npos);
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_NE(moov, std::string::npos);
  ASSERT_EQ(original.substr(0, 3), std::string(3, '\0'));
  ASSERT_EQ(original.substr(4, 4), "ftyp");
  ASSERT_GT(moov, mdat) << "ffmpeg writes the movie box last";
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    const char* media;
  };
  const Case cases[] = {
      {"unchanged", [](std::string&) {}, "video/mp4 mp4 video"},
      {"1 trailing byte", [](std::string& b) { b += 'x'; }, "unsupported_media"},
      {"7 trailing bytes", [](std::string& b) { b += "1234567"; }, "unsupported_media"},
      {"8 trailing bytes are an empty box", [](std::string& b) { b += testing::u32_be(8) + "free"; },
       "video/mp4 mp4 video"},
      {"stsd entry count one more", [&](std::string& b) { put_u32_be(b, stsd + 8, 2); }, "unsupported_media"},
      {"stsd entry count 0xFFFFFFFF", [&](std::string& b) { put_u32_be(b, stsd + 8, 0xFFFFFFFFu); },
       "unsupported_media"},
      {"stsd size 0xFFFFFFFF", [&](std::string& b) { put_u32_be(b, stsd - 4, 0xFFFFFFFFu); }, "unsupported_media"},
      {"stsd size 4, shorter than its header", [&](std::string& b) { put_u32_be(b, stsd - 4, 4); },
       "unsupported_media"},
      {"moov size 0xFFFFFFFF", [&](std::string& b) { put_u32_be(b, moov - 4, 0xFFFFFFFFu); }, "unsupported_media"},
      {"moov, the last box, with size 0 (to the end of the file)", [&](std::string& b) { put_u32_be(b, moov - 4, 0); },
       "video/mp4 mp4 video"},
      {"mdat renamed", [&](std::string& b) { b[mdat] = 'M'; }, "unsupported_media"},
      {"moov renamed", [&](std::string& b) { b[moov] = 'M'; }, "unsupported_media"},
      {"major and compatible brands unknown",
       [](std::string& b) {
         // The ftyp box comes first and is small: major brand at 8, minor version at 12, then the
         // compatible brands.
         const std::size_t ftyp_end = static_cast<unsigned char>(b[3]);
         for (std::size_t at = 8; at + 4 <= ftyp_end; at += 4) {
           if (at != 12) b.replace(at, 4, "qt  ");
         }
       },
       "unsupported_media"},
      {"only a compatible brand is known",
       [](std::string& b) {
         const std::size_t ftyp_end = static_cast<unsigned char>(b[3]);
         for (std::size_t at = 8; at + 4 <= ftyp_end; at += 4) {
           if (at != 12) b.replace(at, 4, at + 4 == ftyp_end ? "mp42" : "qt  ");
         }
       },
       "video/mp4 mp4 video"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original;
    c.edit(bytes);
    EXPECT_EQ(describe_media(bytes), c.media);
  }

  // With the movie box first, a size of 0 swallows the media data box.
  std::string faststart = read_fixture("faststart.mp4");
  const std::size_t first_moov = faststart.find("moov");
  ASSERT_LT(first_moov, faststart.find("mdat"));
  EXPECT_EQ(describe_media(faststart), "video/mp4 mp4 video");
  put_u32_be(faststart, first_moov - 4, 0);
  EXPECT_EQ(describe_media(faststart), "unsupported_media");
}

}  // namespace
}  // namespace varnel::documents::assets
