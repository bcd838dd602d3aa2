#include "zembra/core/mime/mime.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <sys/stat.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "zembra/log.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::core::mime {
namespace {

struct DatabaseRow {
  const char* extension;
  std::array<const char*, 3> types;  // most preferred first, then null
};

constexpr DatabaseRow kExtensionDatabase[] = {
#include "zembra/core/mime/extension_database.inc"
};

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// The part of the last path component after its last dot: none without a dot or with only a
// leading dot, empty when the component ends with a dot, none when it is not valid UTF-8.
std::optional<std::string> path_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  if (!utils::is_valid_utf8(extension)) return std::nullopt;
  return extension;
}

}  // namespace

const std::unordered_map<std::string_view, std::string_view>& ext_to_mime() {
  static const auto* const table = [] {
    auto* map = new std::unordered_map<std::string_view, std::string_view>();
    for (const FormatEntry& entry : format_table())
      for (std::string_view extension : entry.extensions) map->emplace(extension, entry.mime_type);
    return map;
  }();
  return *table;
}

const std::unordered_set<std::string_view>& supported_mime_types() {
  static const auto* const set = [] {
    auto* types = new std::unordered_set<std::string_view>();
    for (const FormatEntry& entry : format_table()) {
      types->insert(entry.mime_type);
      for (std::string_view alias : entry.aliases) types->insert(alias);
    }
    return types;
  }();
  return *set;
}

std::span<const char* const> extension_database_lookup(std::string_view extension) {
  const std::string key = ascii_lower(extension);
  const auto* end = std::end(kExtensionDatabase);
  const auto* row = std::lower_bound(std::begin(kExtensionDatabase), end, key,
                                     [](const DatabaseRow& r, const std::string& k) { return r.extension < k; });
  if (row == end || row->extension != key) return {};
  std::size_t count = 0;
  while (count < row->types.size() && row->types[count] != nullptr) ++count;
  return {row->types.data(), count};
}

Result<std::string> detect_mime_type(const std::filesystem::path& path, bool check_exists) {
  if (check_exists) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
      return ZembraError::io(std::make_error_code(std::errc::no_such_file_or_directory),
                             "File does not exist: " + path.string());
  }
  const std::optional<std::string> written = path_extension(path);
  const std::optional<std::string> lowered = written ? std::optional(unicode_lower(*written)) : std::nullopt;
  log::emit(log::Level::Debug, "detecting MIME type from path");

  if (lowered) {
    const auto& table = ext_to_mime();
    if (auto found = table.find(*lowered); found != table.end()) {
      log::emit(log::Level::Debug, "matched via EXT_TO_MIME");
      return std::string(found->second);
    }
  }
  const std::span<const char* const> answers =
      written ? extension_database_lookup(*written) : std::span<const char* const>{};
  log::emit(log::Level::Debug, "consulted the general extension database");
  if (!answers.empty()) return std::string(answers.front());
  if (!lowered) return ZembraError::validation("Could not determine MIME type from file path: " + path.string());
  return ZembraError::unsupported_format("Unknown extension: ." + *lowered);
}

Result<std::string> validate_mime_type(std::string_view mime_type) {
  const auto& supported = supported_mime_types();
  if (supported.contains(mime_type)) {
    log::emit(log::Level::Trace, "MIME type validated (exact match)");
    return std::string(mime_type);
  }
  if (mime_type.size() >= 6 && mime_type.starts_with("image/")) {
    log::emit(log::Level::Trace, "MIME type validated (image prefix)");
    return std::string(mime_type);
  }
  const std::string lowered = ascii_lower(mime_type);
  for (const FormatEntry& entry : format_table()) {
    auto matches = [&](std::string_view candidate) { return ascii_lower(candidate) == lowered; };
    if (matches(entry.mime_type)) {
      log::emit(log::Level::Trace, "MIME type validated (case-insensitive)");
      return std::string(entry.mime_type);
    }
    for (std::string_view alias : entry.aliases)
      if (matches(alias)) {
        log::emit(log::Level::Trace, "MIME type validated (case-insensitive)");
        return std::string(alias);
      }
  }
  log::emit(log::Level::Debug, "MIME type not in supported set");
  return ZembraError::unsupported_format(std::string(mime_type));
}

bool is_specific_json_mime(std::string_view mime_type) {
  if (mime_type == "application/json") return false;
  return mime_type.ends_with("+json") || mime_type == "application/jsonl" ||
         mime_type == "application/x-jsonlines" || mime_type == "application/x-ndjson";
}

}  // namespace zembra::core::mime
