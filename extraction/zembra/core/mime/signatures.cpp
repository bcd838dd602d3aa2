#include "zembra/core/mime/signatures.hpp"

#include <cstring>

#include "zembra/cfb/compound_file.hpp"
#include "zembra/extractors/security.hpp"

namespace zembra::core::mime {
namespace {

using namespace std::string_view_literals;
using Bytes = std::span<const unsigned char>;

bool has_at(Bytes bytes, std::size_t offset, std::string_view signature) {
  return bytes.size() >= offset + signature.size() &&
         std::memcmp(bytes.data() + offset, signature.data(), signature.size()) == 0;
}

// ISO base media files (MP4, HEIF, AVIF, ...): "ftyp" at offset 4, the major brand after it,
// then compatible brands up to the box's size.
std::optional<std::string_view> sniff_iso_media(Bytes bytes) {
  if (!has_at(bytes, 4, "ftyp") || bytes.size() < 12) return std::nullopt;
  const std::size_t box = (std::size_t(bytes[0]) << 24) | (std::size_t(bytes[1]) << 16) |
                          (std::size_t(bytes[2]) << 8) | std::size_t(bytes[3]);
  const std::size_t end = std::min(bytes.size(), std::max<std::size_t>(box, 12));
  auto brand_is = [&](std::string_view brand) {
    if (has_at(bytes, 8, brand)) return true;
    for (std::size_t at = 16; at + 4 <= end; at += 4)
      if (has_at(bytes, at, brand)) return true;
    return false;
  };
  const std::string_view major(reinterpret_cast<const char*>(bytes.data() + 8), 4);
  if (major == "avif" || major == "avis") return "image/avif";
  if (major == "heic" || major == "heix" || major == "heim" || major == "heis") return "image/heic";
  if (major == "hevc" || major == "hevx") return "image/heic-sequence";
  if (major == "mif1") return brand_is("avif") ? std::optional<std::string_view>("image/avif") : "image/heif";
  if (major == "msf1") return "image/heif-sequence";
  if (major == "jp2 ") return "image/jp2";
  if (major == "jpx ") return "image/jpx";
  if (major == "jpm ") return "image/jpm";
  if (major == "mjp2") return "image/mj2";
  if (major == "M4A " || major == "M4B ") return "audio/mp4";
  if (major == "crx ") return std::nullopt;
  return "video/mp4";
}

// A ZIP whose first entry is an uncompressed "mimetype" names an OpenDocument type.
std::string_view sniff_zip(Bytes bytes) {
  constexpr std::string_view kOpenDocument = "application/vnd.oasis.opendocument.";
  if (has_at(bytes, 30, "mimetype") && has_at(bytes, 38, kOpenDocument)) {
    for (std::string_view type : {"application/vnd.oasis.opendocument.text",
                                  "application/vnd.oasis.opendocument.presentation",
                                  "application/vnd.oasis.opendocument.spreadsheet"})
      if (has_at(bytes, 38, type)) return type;
  }
  if (has_at(bytes, 30, "mimetypeapplication/epub+zip")) return "application/epub+zip";
  return "application/zip";
}

// A compound file says what it holds by the streams at its root. A file that cannot be read whole
// (a damaged one, or only its first bytes) is a compound file of unknown use.
std::string_view sniff_compound_file(Bytes bytes) {
  constexpr std::string_view kUnknown = "application/x-ole-storage";
  IterationBudget budget(extractors::security::SecurityLimits{}.max_iterations);
  const auto file =
      cfb::CompoundFile::open(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), budget);
  if (!file.ok()) return kUnknown;
  auto has = [&](std::string_view name) { return file->find(name) != nullptr; };
  if (has("EncryptedPackage")) return "application/encrypted";
  if (has("WordDocument")) return "application/msword";
  if (has("Workbook") || has("Book")) return "application/vnd.ms-excel";
  if (has("PowerPoint Document")) return "application/vnd.ms-powerpoint";
  if (has("FileHeader") && has("DocInfo")) return "application/x-hwp";
  if (has("__properties_version1.0")) return "application/vnd.ms-outlook";
  for (const cfb::DirectoryEntry& entry : file->entries())
    if (entry.parent == 0 && entry.path.starts_with("__substg1.0_")) return "application/vnd.ms-outlook";
  return kUnknown;
}

}  // namespace

std::optional<std::string_view> sniff_signature(Bytes bytes) {
  if (has_at(bytes, 0, "%PDF-")) return "application/pdf";
  if (has_at(bytes, 0, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (has_at(bytes, 0, "\xff\xd8\xff")) return "image/jpeg";
  if (has_at(bytes, 0, "GIF87a") || has_at(bytes, 0, "GIF89a")) return "image/gif";
  if (has_at(bytes, 0, "II*\0"sv) || has_at(bytes, 0, "MM\0*"sv)) return "image/tiff";
  if (has_at(bytes, 0, "RIFF") && has_at(bytes, 8, "WEBP")) return "image/webp";
  if (has_at(bytes, 0, "RIFF") && has_at(bytes, 8, "WAVE")) return "audio/wav";
  if (has_at(bytes, 0, "BM") && bytes.size() >= 26 && bytes[14] >= 12 && bytes[15] == 0 && bytes[16] == 0 &&
      bytes[17] == 0)
    return "image/bmp";
  if (has_at(bytes, 0, "\0\0\0\x0cjP  \r\n\x87\n"sv)) return "image/jp2";
  if (has_at(bytes, 0, "\x97JB2\r\n\x1a\n")) return "image/x-jbig2";
  if (auto iso = sniff_iso_media(bytes)) return iso;
  if (has_at(bytes, 0, "PK\x03\x04") || has_at(bytes, 0, "PK\x05\x06")) return sniff_zip(bytes);
  if (has_at(bytes, 0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1")) return sniff_compound_file(bytes);
  if (has_at(bytes, 0, "\x1f\x8b")) return "application/gzip";
  if (has_at(bytes, 0, "7z\xbc\xaf\x27\x1c")) return "application/x-7z-compressed";
  if (has_at(bytes, 257, "ustar")) return "application/x-tar";
  if (has_at(bytes, 0, "{\\rtf")) return "application/rtf";
  if (has_at(bytes, 0, "ID3") || (bytes.size() >= 2 && bytes[0] == 0xff && (bytes[1] & 0xe6) == 0xe2))
    return "audio/mpeg";
  if (has_at(bytes, 0, "\x1a\x45\xdf\xa3")) return "audio/webm";
  if (has_at(bytes, 0, "P1") || has_at(bytes, 0, "P4")) {
    if (bytes.size() > 2 && (bytes[2] == '\n' || bytes[2] == ' ' || bytes[2] == '\r' || bytes[2] == '\t'))
      return "image/x-portable-bitmap";
  }
  if (has_at(bytes, 0, "P2") || has_at(bytes, 0, "P5")) {
    if (bytes.size() > 2 && (bytes[2] == '\n' || bytes[2] == ' ' || bytes[2] == '\r' || bytes[2] == '\t'))
      return "image/x-portable-graymap";
  }
  if (has_at(bytes, 0, "P3") || has_at(bytes, 0, "P6")) {
    if (bytes.size() > 2 && (bytes[2] == '\n' || bytes[2] == ' ' || bytes[2] == '\r' || bytes[2] == '\t'))
      return "image/x-portable-pixmap";
  }
  // XML with a declaration (a UTF-8 byte-order mark may come first).
  const std::size_t start = has_at(bytes, 0, "\xef\xbb\xbf") ? 3 : 0;
  if (has_at(bytes, start, "<?xml")) return "text/xml";
  return std::nullopt;
}

}  // namespace zembra::core::mime
