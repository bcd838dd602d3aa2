#include "zembra/extractors/security.hpp"

#include <cstdio>
#include <memory>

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

}  // namespace zembra::extractors::security
