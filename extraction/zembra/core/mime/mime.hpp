#pragma once

// The table side of MIME handling: the formats the library knows, their extensions and aliases,
// naming a file's type from its extension, and accepting or refusing a type a caller gives.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "zembra/result.hpp"

namespace zembra::core::mime {

struct FormatEntry {
  std::string_view mime_type;
  std::span<const std::string_view> extensions;  // lower case, without the dot
  std::span<const std::string_view> aliases;
};

// The format table, in its fixed order (100 entries).
std::span<const FormatEntry> format_table();

// Every extension of the table mapped to its entry's canonical type.
const std::unordered_map<std::string_view, std::string_view>& ext_to_mime();
// Every canonical type and alias of the table.
const std::unordered_set<std::string_view>& supported_mime_types();

// The general extension database (Debian's media-types list): the MIME types of an extension,
// most preferred first, ignoring letter case. Consulted only for extensions the table lacks.
std::span<const char* const> extension_database_lookup(std::string_view extension);

Result<std::string> detect_mime_type(const std::filesystem::path& path, bool check_exists);
Result<std::string> validate_mime_type(std::string_view mime_type);
bool is_specific_json_mime(std::string_view mime_type);

// The common type names used by the extractors and the content sniffer.
inline constexpr std::string_view kPlainText = "text/plain";
inline constexpr std::string_view kOctetStream = "application/octet-stream";

}  // namespace zembra::core::mime
