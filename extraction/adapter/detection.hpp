#pragma once

// Which document a file is, from its bytes (and, for legacy Office compound files and for plain
// text that may be CSV, the extension of its name): PDF by its signature, compound files by
// their extension, everything else by the extraction library's content sniffer, whose answer is
// accepted only when it names a format the application imports.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"

namespace varnel::extraction_adapter::detection {

enum class DocumentFormat { Pdf, Doc, Docx, Ppt, Pptx, Odt, Odp, Rtf, Epub, Excel, Ods, Csv };

struct DetectedDocument {
  std::string mime_type;  // as the sniffer wrote it when taken from the sniffer
  DocumentFormat format = DocumentFormat::Pdf;

  bool operator==(const DetectedDocument&) const = default;
};

// Sources hold 1 to this many bytes.
inline constexpr std::uint64_t kMaxSourceBytes = 536'870'912;

// The extension of a file name (after the last dot of its last component), ASCII letters lowered;
// nothing without one or when the name is not UTF-8.
std::optional<std::string> extension(std::string_view name);

// The document of in-memory bytes; "unsupported_document_format" when it is none the application
// imports.
Result<DetectedDocument> detect_document(std::span<const std::uint8_t> bytes,
                                         std::optional<std::string_view> name);
Result<DocumentFormat> detected_document_format(std::span<const std::uint8_t> bytes,
                                                std::optional<std::string_view> name);

// The document of a file, reading only what the decision needs: its first bytes for PDF and
// compound files, the end record and central directory of a ZIP package, and the whole file only
// for text, whose every byte the sniffer weighs. A file outside 1 to kMaxSourceBytes bytes is
// "invalid_document_size".
Result<DetectedDocument> detect_document_file(const std::filesystem::path& path,
                                              std::optional<std::string_view> name);

}  // namespace varnel::extraction_adapter::detection
