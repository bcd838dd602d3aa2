#include "zembra/extractors/security.hpp"

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "zembra/zip/archive.hpp"

namespace zembra::extractors::security {

SecurityError SecurityError::zip_bomb(std::uint64_t compressed, std::uint64_t uncompressed, double ratio) {
  SecurityError error(SecurityErrorKind::ZipBombDetected, compressed, uncompressed);
  error.ratio_ = ratio;
  return error;
}
SecurityError SecurityError::archive_too_large(std::uint64_t size, std::uint64_t max) {
  return {SecurityErrorKind::ArchiveTooLarge, size, max};
}
SecurityError SecurityError::too_many_files(std::uint64_t count, std::uint64_t max) {
  return {SecurityErrorKind::TooManyFiles, count, max};
}
SecurityError SecurityError::nesting_too_deep(std::uint64_t depth, std::uint64_t max) {
  return {SecurityErrorKind::NestingTooDeep, depth, max};
}
SecurityError SecurityError::content_too_large(std::uint64_t size, std::uint64_t max) {
  return {SecurityErrorKind::ContentTooLarge, size, max};
}
SecurityError SecurityError::entity_too_long(std::uint64_t length, std::uint64_t max) {
  return {SecurityErrorKind::EntityTooLong, length, max};
}
SecurityError SecurityError::too_many_iterations(std::uint64_t count, std::uint64_t max) {
  return {SecurityErrorKind::TooManyIterations, count, max};
}
SecurityError SecurityError::xml_depth_exceeded(std::uint64_t depth, std::uint64_t max) {
  return {SecurityErrorKind::XmlDepthExceeded, depth, max};
}
SecurityError SecurityError::too_many_cells(std::uint64_t cells, std::uint64_t max) {
  return {SecurityErrorKind::TooManyCells, cells, max};
}
SecurityError SecurityError::too_many_pages(std::uint64_t count, std::uint64_t max) {
  return {SecurityErrorKind::TooManyPages, count, max};
}
SecurityError SecurityError::unreadable_entry(std::uint64_t index, std::string reason) {
  SecurityError error(SecurityErrorKind::UnreadableEntry, index, 0);
  error.reason_ = std::move(reason);
  return error;
}

namespace {

std::string one_decimal(double value) {
  // printf gives "inf" for an infinite ratio, as the text expects.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

}  // namespace

std::string SecurityError::to_string() const {
  const std::string a = std::to_string(first_);
  const std::string b = std::to_string(second_);
  switch (kind_) {
    case SecurityErrorKind::ZipBombDetected:
      return "Potential ZIP bomb detected: compressed " + a + "B -> uncompressed " + b + "B (ratio: " +
             one_decimal(ratio_) + ":1)";
    case SecurityErrorKind::ArchiveTooLarge: return "Archive too large: " + a + " bytes (max: " + b + " bytes)";
    case SecurityErrorKind::TooManyFiles: return "Archive has too many files: " + a + " (max: " + b + ")";
    case SecurityErrorKind::NestingTooDeep: return "Nesting too deep: " + a + " levels (max: " + b + ")";
    case SecurityErrorKind::ContentTooLarge: return "Content too large: " + a + " bytes (max: " + b + " bytes)";
    case SecurityErrorKind::EntityTooLong: return "Entity too long: " + a + " chars (max: " + b + ")";
    case SecurityErrorKind::TooManyIterations: return "Too many iterations: " + a + " (max: " + b + ")";
    case SecurityErrorKind::XmlDepthExceeded: return "XML depth exceeded: " + a + " (max: " + b + ")";
    case SecurityErrorKind::TooManyCells: return "Too many table cells: " + a + " (max: " + b + ")";
    case SecurityErrorKind::TooManyPages:
      return "Document has too many pages: " + a + " (max: " + b +
             "). Raise `security_limits.max_pages` if this document is legitimate, or split it before "
             "extraction.";
    case SecurityErrorKind::UnreadableEntry:
      return "Archive entry " + a + " could not be read for security accounting: " + reason_;
  }
  return {};
}

std::string SecurityError::debug_string() const {
  const std::string a = std::to_string(first_);
  const std::string b = std::to_string(second_);
  switch (kind_) {
    case SecurityErrorKind::ZipBombDetected:
      return "ZipBombDetected { compressed_size: " + a + ", uncompressed_size: " + b +
             ", ratio: " + one_decimal(ratio_) + " }";
    case SecurityErrorKind::ArchiveTooLarge: return "ArchiveTooLarge { size: " + a + ", max: " + b + " }";
    case SecurityErrorKind::TooManyFiles: return "TooManyFiles { count: " + a + ", max: " + b + " }";
    case SecurityErrorKind::NestingTooDeep: return "NestingTooDeep { depth: " + a + ", max: " + b + " }";
    case SecurityErrorKind::ContentTooLarge: return "ContentTooLarge { size: " + a + ", max: " + b + " }";
    case SecurityErrorKind::EntityTooLong: return "EntityTooLong { length: " + a + ", max: " + b + " }";
    case SecurityErrorKind::TooManyIterations: return "TooManyIterations { count: " + a + ", max: " + b + " }";
    case SecurityErrorKind::XmlDepthExceeded: return "XmlDepthExceeded { depth: " + a + ", max: " + b + " }";
    case SecurityErrorKind::TooManyCells: return "TooManyCells { cells: " + a + ", max: " + b + " }";
    case SecurityErrorKind::TooManyPages: return "TooManyPages { count: " + a + ", max: " + b + " }";
    case SecurityErrorKind::UnreadableEntry:
      return "UnreadableEntry { index: " + a + ", reason: \"" + reason_ + "\" }";
  }
  return {};
}

ZembraError SecurityError::into_error() const& {
  return ZembraError::security(to_string(), std::make_shared<const SecurityError>(*this));
}

std::string_view container_path_error_text(ContainerPathError error) {
  switch (error) {
    case ContainerPathError::EscapesRoot: return "escapes the package root";
    case ContainerPathError::NulByte: return "path contains a NUL byte";
    case ContainerPathError::DriveOrUncPrefix: return "path carries a drive letter or UNC prefix";
    case ContainerPathError::NoResolvablePath: return "does not contain a resolvable path";
  }
  return {};
}

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::optional<SecurityError> ZipBombValidator::check(const zip::Archive& archive) const {
  const std::uint64_t count = archive.size();
  if (count > limits_.max_files_in_archive) return SecurityError::too_many_files(count, limits_.max_files_in_archive);
  const double max_ratio = static_cast<double>(limits_.max_compression_ratio);
  std::uint64_t total_compressed = 0;
  std::uint64_t total_uncompressed = 0;
  for (const zip::Entry& entry : archive.entries()) {
    if (!entry.problem.empty()) return SecurityError::unreadable_entry(entry.index, entry.problem);
    const std::uint64_t c = entry.compressed_size;
    const std::uint64_t u = entry.uncompressed_size;
    total_uncompressed = saturating_add(total_uncompressed, u);
    total_compressed = saturating_add(total_compressed, c);
    if (u != 0) {
      const double ratio = c == 0 ? std::numeric_limits<double>::infinity()
                                  : static_cast<double>(u) / static_cast<double>(c);
      if (ratio > max_ratio) return SecurityError::zip_bomb(c, u, ratio);
    }
    if (total_uncompressed > limits_.max_archive_size)
      return SecurityError::archive_too_large(total_uncompressed, limits_.max_archive_size);
  }
  if (total_compressed != 0) {
    const double ratio = static_cast<double>(total_uncompressed) / static_cast<double>(total_compressed);
    if (ratio > max_ratio) return SecurityError::zip_bomb(total_compressed, total_uncompressed, ratio);
  }
  return std::nullopt;
}

Status ZipBombValidator::validate(const zip::Archive& archive) const {
  if (std::optional<SecurityError> violation = check(archive)) return violation->into_error();
  return {};
}

ContainerPathResult resolve_container_entry(std::string_view base, std::string_view reference) {
  if (reference.find('\0') != std::string_view::npos) return ContainerPathError::NulByte;
  std::string path(reference);
  for (char& c : path)
    if (c == '\\') c = '/';
  const bool letter = !path.empty() && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
  if (path.starts_with("//") || (letter && path.size() >= 2 && path[1] == ':'))
    return ContainerPathError::DriveOrUncPrefix;
  const bool absolute = path.starts_with("/");

  std::vector<std::string_view> kept;
  auto walk = [&kept](std::string_view text) -> bool {
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find('/', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view segment = text.substr(start, end - start);
      if (segment == "..") {
        if (kept.empty()) return false;
        kept.pop_back();
      } else if (!segment.empty() && segment != ".") {
        kept.push_back(segment);
      }
      start = end + 1;
    }
    return true;
  };
  if (!absolute && !walk(base)) return ContainerPathError::EscapesRoot;
  if (!walk(path)) return ContainerPathError::EscapesRoot;
  if (kept.empty()) return ContainerPathError::NoResolvablePath;
  std::string name;
  for (std::string_view segment : kept) {
    if (!name.empty()) name += '/';
    name += segment;
  }
  return name;
}

}  // namespace zembra::extractors::security
