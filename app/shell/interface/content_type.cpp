#include "app/shell/interface/content_type.hpp"

#include <array>
#include <optional>
#include <utility>

namespace varnel::shell::interface_files {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

std::optional<std::string_view> sniff(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "wOF2")) return "font/woff2";
  if (starts_with(bytes, "wOFF")) return "font/woff";
  if (starts_with(bytes, "\x00\x01\x00\x00"sv) || starts_with(bytes, "true")) return "font/ttf";
  if (starts_with(bytes, "OTTO")) return "font/otf";
  if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(bytes, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return "image/gif";
  if (starts_with(bytes, "ID3")) return "audio/mpeg";
  // An MPEG audio frame begins with eleven set bits.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xff &&
      (static_cast<unsigned char>(bytes[1]) & 0xe0) == 0xe0) {
    return "audio/mpeg";
  }
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kByExtension{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".txt", "text/plain"},
}};

}  // namespace

std::string content_type_for(std::string_view key, std::string_view bytes) {
  if (ends_with(key, ".svg")) return "image/svg+xml";
  if (auto sniffed = sniff(bytes)) return std::string(*sniffed);
  for (const auto& [extension, type] : kByExtension) {
    if (ends_with(key, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace varnel::shell::interface_files
