// The recognition rules over small hand-made inputs: signatures at their minimum lengths, the SVG
// heuristic's window and offsets, MPEG audio frame lengths, and the box reader's limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/assets/iso_boxes.hpp"
#include "documents/assets/media_formats.hpp"
#include "documents/assets/recognition.hpp"
#include "documents/assets/tests/recognition_test_support.hpp"

namespace varnel::documents::assets {
namespace {

using namespace std::literals;
using testing::box;
using testing::read_fixture;
using testing::u32_be;
using testing::u64_be;

std::string image_extension(std::string_view bytes) {
  Result<RecognizedType> image = detect_image_bytes(bytes);
  return image ? std::string(image->extension) : image.error().code;
}

TEST(ImageRecognition, SignaturesAtTheirMinimumLengths) {
  std::string emf(44, '\0');
  emf[0] = 1;
  emf.replace(40, 4, " EMF");
  struct Case {
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"", "unsupported_image"},
      {"BM", "bmp"},
      {"B", "unsupported_image"},
      {"\x89PNG\r\n\x1A\n", "png"},
      {"\x89PNG\r\n\x1A", "unsupported_image"},
      {"\xFF\xD8\xFF", "jpg"},
      {"\xFF\xD8", "unsupported_image"},
      {"GIF87a", "gif"},
      {"GIF89a", "gif"},
      {"GIF88a", "unsupported_image"},
      {"RIFF\0\0\0\0WEBP"s, "webp"},
      {"RIFF\0\0\0\0WAVE"s, "unsupported_image"},
      {"RIFF\0\0\0\0WEB"s, "unsupported_image"},
      {"II*\0"s, "tif"},
      {"MM\0*"s, "tif"},
      {"II\0*"s, "unsupported_image"},
      {emf, "emf"},
      {emf.substr(0, 43), "unsupported_image"},
      {"\xD7\xCD\xC6\x9A", "wmf"},
      {"\x01\0\x09\0\0\x03"s, "wmf"},
      {"\x02\0\x09\0\0\x03"s, "wmf"},
      {"\x03\0\x09\0\0\x03"s, "unsupported_image"},
      {"\x01\x01\x09\0\0\x03"s, "unsupported_image"},
      {"\x01\0\x0A\0\0\x03"s, "unsupported_image"},
      {"\x01\0\x09\0\0\x01"s, "unsupported_image"},
      {"\x01\0\x09\0\0"s, "unsupported_image"},
      {"<svg", "svg"},
      {"plain text", "unsupported_image"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image_extension(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
  Result<RecognizedType> none = detect_image_bytes("");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), CommandError("unsupported_image", "Use a supported image file."));
}

// Staging and verification pass the first 16 bytes of a file.
TEST(ImageRecognition, SixteenBytePrefixesOfRealImages) {
  struct Case {
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {"image.png", "png"},
      {"image.jpg", "jpg"},
      {"image.webp", "webp"},
      {"image.emf", "unsupported_image"},  // its rule needs 44 bytes
      {"image.svg", "svg"},                // "<svg" begins within the 16 bytes
      {"image_declared.svg", "unsupported_image"},
      {"image_plain.wmf", "wmf"},
  };
  for (const Case& c : cases) {
    const std::string bytes = read_fixture(c.file);
    ASSERT_GE(bytes.size(), 16u) << c.file;
    EXPECT_EQ(image_extension(bytes.substr(0, 16)), c.expected) << c.file;
  }
}

TEST(ImageRecognition, SvgHeuristic) {
  const std::string declaration = "<?xml version=\"1.0\"?>";
  auto svg_at = [&](std::size_t offset) {
    std::string text = declaration + std::string(offset - declaration.size(), ' ') + "<svg/>";
    return text;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool svg;
  };
  const Case cases[] = {
      {"element first", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
      {"leading spaces and newlines", " \n\r\t <svg/>", true},
      {"byte-order mark", "\xEF\xBB\xBF<svg/>", true},
      {"byte-order mark and an ideographic space", "\xEF\xBB\xBF\xE3\x80\x80<svg/>", true},
      {"no-break space", "\xC2\xA0<svg/>", true},
      {"upper-case element", "<SVG/>", false},
      {"four bytes after the spaces", "   <svg", true},
      {"three bytes after the spaces", "   <sv", false},
      {"comment first", "<!-- x --><svg/>", false},
      {"document type first", "<!DOCTYPE svg><svg/>", false},
      {"declaration then element", declaration + "\n<svg/>", true},
      {"declaration without element", declaration + "<html/>", false},
      {"element at 2047", svg_at(2047), true},
      {"element at 2048", svg_at(2048), false},
      {"element at 2047 after leading spaces", "  " + svg_at(2047), true},
      {"upper-case declaration", "<?XML?><svg/>", false},
      {"invalid UTF-8", "<svg/>\xFF", false},
      {"surrogate", "<svg/>\xED\xA0\x80", false},
      {"cut character at the end of a short buffer", "<svg/>\xE2\x82", true},
      {"cut four-byte character", "<svg/>\xF0\x9F\x98", true},
      {"cut lead byte that needs a high second byte", "<svg/>\xE0", true},
      {"cut lead byte that needs a low second byte", "<svg/>\xF4", true},
      {"impossible start at the end", "<svg/>\xE0\x80", false},
      {"cut surrogate", "<svg/>\xED\xA0", false},
      {"cut character above U+10FFFF", "<svg/>\xF4\x90", false},
      {"lone continuation byte at the end", "<svg/>\x80", false},
      {"byte that never starts a character", "<svg/>\xF5", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(looks_like_svg(c.bytes), c.svg) << c.what;
  }
}

// Only the first 4096 bytes are examined. Where that window cuts a character does not decide;
// bad bytes after it are never seen.
TEST(ImageRecognition, SvgWindowOf4096Bytes) {
  const std::string window = "<svg>" + std::string(4091, 'a');  // 4096 bytes
  EXPECT_TRUE(looks_like_svg(window + "\xFF"));                   // past the window: never seen
  EXPECT_FALSE(looks_like_svg(window.substr(0, 4095) + "\xFF"));  // the window's last byte
  // A euro sign (3 bytes) across the window's end.
  EXPECT_TRUE(looks_like_svg(window.substr(0, 4094) + "\xE2\x82\xAC"));
  EXPECT_TRUE(looks_like_svg(window.substr(0, 4095) + "\xE2\x82\xAC"));
  // With a byte-order mark the window still ends at byte 4096 of the buffer.
  const std::string marked = "\xEF\xBB\xBF" + window.substr(0, 4093);
  EXPECT_TRUE(looks_like_svg(marked + "\xFF"));
  EXPECT_FALSE(looks_like_svg(marked.substr(0, 4095) + "\xFF"));
}

TEST(Mp3FrameHeader, LengthsAndRefusals) {
  struct Case {
    const char* what;
    std::string header;
    std::size_t length;  // 0: not a valid header
  };
  const Case cases[] = {
      {"MPEG-1 128 kbit/s 44100 Hz", "\xFF\xFB\x90\x00"s, 417},
      {"MPEG-1 128 kbit/s 44100 Hz padded", "\xFF\xFB\x92\x00"s, 418},
      {"MPEG-1 320 kbit/s 32000 Hz", "\xFF\xFB\xE8\x00"s, 1440},
      {"MPEG-2 8 kbit/s 24000 Hz", "\xFF\xF3\x14\x00"s, 24},
      {"MPEG-2 160 kbit/s 16000 Hz", "\xFF\xF3\xE8\x00"s, 720},
      {"MPEG-2.5 8 kbit/s 11025 Hz", "\xFF\xE3\x10\x00"s, 52},
      {"MPEG-2.5 8 kbit/s 8000 Hz", "\xFF\xE3\x18\x00"s, 72},
      {"protection, channel mode and emphasis ignored", "\xFF\xFA\x90\xFF"s, 417},
      {"reserved version", "\xFF\xEB\x90\x00"s, 0},
      {"layer II", "\xFF\xFD\x90\x00"s, 0},
      {"layer I", "\xFF\xFF\x90\x00"s, 0},
      {"free format", "\xFF\xFB\x00\x00"s, 0},
      {"bitrate index 15", "\xFF\xFB\xF0\x00"s, 0},
      {"sampling index 3", "\xFF\xFB\x9C\x00"s, 0},
      {"sync bits missing", "\xFF\xDB\x90\x00"s, 0},
      {"three bytes", "\xFF\xFB\x90"s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mp3Frame header_only = mp3_frame_length(c.header);
    EXPECT_FALSE(header_only.fits);
    EXPECT_EQ(header_only.length, c.length);
    if (c.length == 0) continue;
    EXPECT_TRUE(mp3_frame_length(c.header + std::string(c.length - 4, '\0')).fits);
    EXPECT_FALSE(mp3_frame_length(c.header + std::string(c.length - 5, '\0')).fits);
  }
}

TEST(Mp3Recognition, TwoConsecutiveWholeFrames) {
  const std::string frame = "\xFF\xFB\x90\x00"s + std::string(413, '\0');
  EXPECT_FALSE(is_mp3(frame));
  EXPECT_FALSE(is_mp3(frame + "\xFF\xFB\x90\x00"s));
  EXPECT_TRUE(is_mp3(frame + frame));
  EXPECT_TRUE(is_mp3("junk" + frame + frame));
  // The second header must stand exactly one frame length after the first.
  EXPECT_FALSE(is_mp3(frame + "x" + frame));
}

TEST(AdtsRecognition, HeaderOnlyFrames) {
  // Frame length 7: a header without payload.
  const std::string empty_frame = "\xFF\xF1\x50\x80\x00\xFF\xFC"s;
  EXPECT_TRUE(is_adts_aac(empty_frame + empty_frame));
  EXPECT_FALSE(is_adts_aac(empty_frame + empty_frame.substr(0, 6)));
  EXPECT_FALSE(is_adts_aac(empty_frame));
  // A first frame of length 6 would put the second header inside the first.
  const std::string overlapping = "\xFF\xF1\x50\x80\x00\xC0"s + "\xFF\xF1\x50\x80\x02\x00\x00"s + std::string(9, '\0');
  EXPECT_FALSE(is_adts_aac(overlapping));
}

std::string stsd(std::uint32_t count, const std::vector<std::string>& entries) {
  std::string payload = u32_be(0) + u32_be(count);
  for (const std::string& e : entries) payload += box(e, std::string(8, '\0'));
  return box("stsd", payload);
}

std::string track(const std::string& sample_description) {
  return box("trak", box("mdia", box("minf", box("stbl", sample_description))));
}

std::string mp4(const std::string& moov_payload, std::string_view brand = "isom") {
  return box("ftyp", std::string(brand) + u32_be(512) + "iso2") + box("moov", moov_payload) + box("mdat", "data");
}

std::string media_of(std::string_view bytes) {
  std::optional<InspectedMedia> media = inspect_mp4(bytes);
  if (!media) return "unsupported";
  return std::string(media->media_type) + (media->is_video ? " video" : "");
}

TEST(BoxReader, Tiling) {
  struct Case {
    const char* what;
    std::string range;
    std::vector<std::string> types;  // empty with ok=false: not a sequence of boxes
    bool ok;
  };
  const Case cases[] = {
      {"empty range", "", {}, true},
      {"one empty box", box("free", ""), {"free"}, true},
      {"two boxes", box("free", "ab") + box("skip", ""), {"free", "skip"}, true},
      {"7 bytes", "\0\0\0\x08" "fre"s, {}, false},
      {"a trailing byte", box("free", "") + "x", {}, false},
      {"size 0 runs to the end", u32_be(0) + "mdat" + "anything", {"mdat"}, true},
      {"size 0 after a box", box("free", "") + u32_be(0) + "mdat", {"free", "mdat"}, true},
      {"size 1 with a 64-bit size", u32_be(1) + "mdat" + u64_be(20) + "1234", {"mdat"}, true},
      {"size 1 with a 64-bit size below 16", u32_be(1) + "mdat" + u64_be(15) + "1234", {}, false},
      {"size 1 with a huge 64-bit size", u32_be(1) + "mdat" + u64_be(~0ull) + "1234", {}, false},
      {"size 1 without room for the 64-bit size", u32_be(1) + "mdat" + "1234567", {}, false},
      {"size 2, inside its own header", u32_be(2) + "free", {}, false},
      {"size 7", u32_be(7) + "free", {}, false},
      // A reader that took sizes below the header length would step 4 bytes at a time and tile it.
      {"size 4 steps", u32_be(4) + u32_be(4) + u32_be(8) + "free", {}, false},
      {"size past the range", u32_be(9) + "free", {}, false},
      {"size 0xFFFFFFFF", u32_be(0xFFFFFFFFu) + "free", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<BoxList> list = boxes(c.range);
    ASSERT_EQ(list.has_value(), c.ok);
    if (!list) continue;
    std::vector<std::string> types;
    std::size_t payload_bytes = 0;
    for (const BoxView& b : *list) {
      types.emplace_back(b.type);
      payload_bytes += b.payload.size();
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(list->size(), c.types.size());
    // Headers and payloads account for every byte.
    std::size_t headers = 0;
    for (const BoxView& b : *list) headers += static_cast<std::size_t>(b.payload.data() - b.type.data()) + 4;
    EXPECT_EQ(headers + payload_bytes, c.range.size());
  }
}

TEST(Mp4Recognition, SampleEntriesDecide) {
  const std::string avc = stsd(1, {"avc1"});
  const std::string aac = stsd(1, {"mp4a"});
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"H.264 only", mp4(track(avc)), "video/mp4 video"},
      {"H.264 as avc3", mp4(track(stsd(1, {"avc3"}))), "video/mp4 video"},
      {"AAC only", mp4(track(aac)), "audio/mp4"},
      {"AAC then H.264", mp4(track(aac) + track(avc)), "video/mp4 video"},
      {"HEVC only", mp4(track(stsd(1, {"hvc1"}))), "unsupported"},
      {"Opus only", mp4(track(stsd(1, {"Opus"}))), "unsupported"},
      {"no tracks", mp4(box("mvhd", "")), "unsupported"},
      {"two movie boxes, one with each track",
       box("ftyp", "M4A " + u32_be(0)) + box("moov", track(aac)) + box("mdat", "") + box("moov", track(avc)),
       "video/mp4 video"},
      {"entries outside a track are not read", mp4(box("udta", avc)), "unsupported"},
      {"stsd straight under moov is read", mp4(avc), "video/mp4 video"},
      {"QuickTime brand only", mp4(track(avc), "qt  ").replace(16, 4, "qt  "), "unsupported"},
      {"ftyp of 7 bytes", box("ftyp", "isom123") + box("moov", track(avc)) + box("mdat", ""), "unsupported"},
      {"only the first ftyp counts",
       box("ftyp", "qt  " + u32_be(0)) + box("ftyp", "isom" + u32_be(0)) + box("moov", track(avc)) + box("mdat", ""),
       "unsupported"},
      {"no mdat", box("ftyp", "isom" + u32_be(0)) + box("moov", track(avc)), "unsupported"},
      {"stsd count 0 with one entry", mp4(track(stsd(0, {"avc1"}))), "unsupported"},
      {"stsd count 2 with one entry", mp4(track(stsd(2, {"avc1"}))), "unsupported"},
      {"stsd of 7 bytes", mp4(track(box("stsd", "1234567"))), "unsupported"},
      {"stsd entries that do not tile", mp4(track(box("stsd", u32_be(0) + u32_be(1) + box("avc1", "") + "x"))),
       "unsupported"},
      {"a broken box beside the track", mp4(track(avc) + u32_be(3) + "free"), "unsupported"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(media_of(c.bytes), c.expected) << c.what;
  }
}

TEST(Mp4Recognition, NestingAndEntryLimits) {
  const std::string avc = stsd(1, {"avc1"});
  // Depth 0 is the movie box's payload; containers nest down to depth 8.
  auto nested = [&](int containers) {
    std::string inner = avc;
    for (int i = 0; i < containers; ++i) inner = box("trak", inner);
    return mp4(inner);
  };
  EXPECT_EQ(media_of(nested(8)), "video/mp4 video");
  EXPECT_EQ(media_of(nested(9)), "unsupported");
  EXPECT_EQ(media_of(nested(2000)), "unsupported");

  auto entries = [](std::size_t count, const char* type) { return std::vector<std::string>(count, type); };
  EXPECT_EQ(media_of(mp4(track(stsd(64, entries(64, "mp4a"))))), "audio/mp4");
  EXPECT_EQ(media_of(mp4(track(stsd(65, entries(65, "mp4a"))))), "unsupported");
  // The limit counts entries across tracks.
  EXPECT_EQ(media_of(mp4(track(stsd(32, entries(32, "mp4a"))) + track(stsd(32, entries(32, "avc1"))))),
            "video/mp4 video");
  EXPECT_EQ(media_of(mp4(track(stsd(32, entries(32, "mp4a"))) + track(stsd(33, entries(33, "avc1"))))),
            "unsupported");
}

TEST(MediaRecognition, EmptyAndTextAreNotMedia) {
  for (std::string_view bytes : {""sv, "hello, world"sv, "<svg/>"sv}) {
    Result<InspectedMedia> media = inspect_media_bytes(bytes);
    ASSERT_FALSE(media.has_value());
    EXPECT_EQ(media.error(), CommandError("unsupported_media",
                                          "Use MP3, AAC, PCM WAV, Ogg Opus/Vorbis, M4A, or H.264/AAC MP4 media."));
  }
  Result<RecognizedType> text = inspect_managed_asset_bytes("hello, world");
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().code, "unsupported_media");
}

}  // namespace
}  // namespace varnel::documents::assets
