#pragma once

// The limits every parser of the library works under, and the violation it reports when one is
// crossed. Each limit is enforced where the bounded quantity grows; a violation leaves the
// library as the Security kind of ZembraError, with the violation kept as its cause.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zembra/error.hpp"
#include "zembra/result.hpp"

namespace zembra::zip {
class Archive;
}

namespace zembra::extractors::security {

struct SecurityLimits {
  std::uint64_t max_archive_size = 524'288'000;  // total uncompressed bytes of an archive
  std::uint64_t max_compression_ratio = 100;     // per entry and for the whole archive
  std::uint64_t max_files_in_archive = 10'000;
  std::uint64_t max_nesting_depth = 1'024;
  std::uint64_t max_entity_length = 1'048'576;   // characters of an entity's text
  std::uint64_t max_content_size = 104'857'600;  // bytes of extracted content
  std::uint64_t max_iterations = 10'000'000;
  std::uint64_t max_xml_depth = 1'024;
  std::uint64_t max_table_cells = 100'000;
  std::optional<std::uint64_t> max_pages;        // absent: unlimited

  bool operator==(const SecurityLimits&) const = default;
};

enum class SecurityErrorKind : std::uint8_t {
  ZipBombDetected,
  ArchiveTooLarge,
  TooManyFiles,
  NestingTooDeep,
  ContentTooLarge,
  EntityTooLong,
  TooManyIterations,
  XmlDepthExceeded,
  TooManyCells,
  TooManyPages,
  UnreadableEntry,
};

// One violation. The two numbers are the kind's own fields in their order (compressed and
// uncompressed size for ZipBombDetected, size and max for ArchiveTooLarge, count and max for
// TooManyFiles, ...); `ratio` belongs to ZipBombDetected, `index` and `reason` to
// UnreadableEntry.
class SecurityError final : public ErrorCause {
 public:
  static SecurityError zip_bomb(std::uint64_t compressed, std::uint64_t uncompressed, double ratio);
  static SecurityError archive_too_large(std::uint64_t size, std::uint64_t max);
  static SecurityError too_many_files(std::uint64_t count, std::uint64_t max);
  static SecurityError nesting_too_deep(std::uint64_t depth, std::uint64_t max);
  static SecurityError content_too_large(std::uint64_t size, std::uint64_t max);
  static SecurityError entity_too_long(std::uint64_t length, std::uint64_t max);
  static SecurityError too_many_iterations(std::uint64_t count, std::uint64_t max);
  static SecurityError xml_depth_exceeded(std::uint64_t depth, std::uint64_t max);
  static SecurityError too_many_cells(std::uint64_t cells, std::uint64_t max);
  static SecurityError too_many_pages(std::uint64_t count, std::uint64_t max);
  static SecurityError unreadable_entry(std::uint64_t index, std::string reason);

  SecurityErrorKind kind() const { return kind_; }
  std::uint64_t first() const { return first_; }
  std::uint64_t second() const { return second_; }
  double ratio() const { return ratio_; }
  const std::string& reason() const { return reason_; }

  // The display text.
  std::string to_string() const override;
  // The debug form: the kind's name and its named fields.
  std::string debug_string() const;

  // The Security kind of ZembraError whose message is this violation's display text and whose
  // cause is the violation itself.
  ZembraError into_error() const&;

 private:
  SecurityError(SecurityErrorKind kind, std::uint64_t first, std::uint64_t second)
      : kind_(kind), first_(first), second_(second) {}

  SecurityErrorKind kind_;
  std::uint64_t first_ = 0;
  std::uint64_t second_ = 0;
  double ratio_ = 0;
  std::string reason_;
};

// The ways a reference inside a package can fail to name an entry.
enum class ContainerPathError : std::uint8_t { EscapesRoot, NulByte, DriveOrUncPrefix, NoResolvablePath };

// The text callers put into their own messages ("escapes the package root", ...).
std::string_view container_path_error_text(ContainerPathError error);

// The accounting every ZIP-based format runs before it parses a package: entry count, each
// entry's ratio, the running total and the whole-archive ratio, all on declared sizes, in that
// order; the first limit met is reported. An entry that cannot be read safely (its local header
// is missing, misplaced, overlaps another entry or disagrees with the central directory; it is
// encrypted, uses a method other than stored or deflate, has an unsafe or repeated name, or is
// a symbolic link) fails as UnreadableEntry with its index and the reason, at its turn in the
// walk. The declared sizes are the archive's own claims: reads count the bytes actually
// inflated (zip::Archive::read and zip::InflationBudget).
class ZipBombValidator {
 public:
  explicit ZipBombValidator(SecurityLimits limits) : limits_(limits) {}

  // Success, or the Security kind of ZembraError carrying the SecurityError as its cause.
  Status validate(const zip::Archive& archive) const;
  // The violation itself, when there is one.
  std::optional<SecurityError> check(const zip::Archive& archive) const;

 private:
  SecurityLimits limits_;
};

// A reference inside a package (an href, a relationship target, a manifest path) resolved
// against the directory of the entry holding it, to a "/"-separated entry name with no empty,
// "." or ".." segment. Backslashes count as slashes; a leading slash makes the reference
// absolute within the package. Letter case and percent escapes are left as they are.
using ContainerPathResult = std::variant<std::string, ContainerPathError>;
ContainerPathResult resolve_container_entry(std::string_view base, std::string_view reference);

}  // namespace zembra::extractors::security
