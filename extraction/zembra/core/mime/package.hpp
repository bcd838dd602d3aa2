#pragma once

// Classifying ZIP packages by their parts: OpenDocument by its "mimetype" entry, Office Open XML
// and iWork by the names of their main parts.
//
// A package is first checked by reading its end record and central directory directly (at most
// the last 65,557 bytes and a central directory of at most 100 MiB, at most 10,000 entries, one
// "mimetype" entry); only a package that passes is handed to the ZIP reader. Classification never
// fails: anything wrong with the archive gives no answer.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zembra::core::io {
class ReadOnlyFile;
}

namespace zembra::core::mime {

inline constexpr std::string_view kZip = "application/zip";
inline constexpr std::string_view kOpenDocumentPrefix = "application/vnd.oasis.opendocument.";

// Archives longer than this are not classified.
inline constexpr std::uint64_t kMaxClassifiedPackageSize = 524'288'000;

// The package type of a whole archive in memory, or nothing.
std::optional<std::string_view> detect_zip_package(std::span<const std::uint8_t> bytes);

// The same for a file, reading only its end record, its central directory and, when there is
// one, the "mimetype" entry: never the whole file.
std::optional<std::string_view> detect_zip_package_in_file(const io::ReadOnlyFile& file);

// The type of the first package marker (a main part's name) found anywhere in the raw bytes, for
// archives the classification could not open: "Index/CalculationEngine.iwa",
// "Index/Presentation.iwa", "Index/Slide-", "Index/Slide_", "Index/Document.iwa",
// "word/document.xml", "xl/workbook.xml", "ppt/presentation.xml", in that order.
std::optional<std::string_view> package_marker_type(std::span<const std::uint8_t> bytes);

}  // namespace zembra::core::mime
