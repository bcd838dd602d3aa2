#include "extraction/adapter/detection.hpp"

#include <array>
#include <utility>

#include "app/foundation/utf8.hpp"
#include "zembra/core/io.hpp"
#include "zembra/core/mime/content.hpp"
#include "zembra/core/mime/package.hpp"
#include "zembra/core/mime/signatures.hpp"

namespace varnel::extraction_adapter::detection {
namespace {

using F = DocumentFormat;

constexpr std::array<std::pair<std::string_view, DocumentFormat>, 27> kAccepted = {{
    {"text/rtf", F::Rtf},
    {"application/rtf", F::Rtf},
    {"text/csv", F::Csv},
    {"text/tab-separated-values", F::Csv},
    {"application/msword", F::Doc},
    {"application/docx", F::Docx},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", F::Docx},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.template", F::Docx},
    {"application/vnd.ms-word.document.macroenabled.12", F::Docx},
    {"application/vnd.ms-word.template.macroenabled.12", F::Docx},
    {"application/vnd.ms-powerpoint", F::Ppt},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", F::Pptx},
    {"application/vnd.openxmlformats-officedocument.presentationml.template", F::Pptx},
    {"application/vnd.openxmlformats-officedocument.presentationml.slideshow", F::Pptx},
    {"application/vnd.ms-powerpoint.presentation.macroenabled.12", F::Pptx},
    {"application/vnd.ms-powerpoint.template.macroenabled.12", F::Pptx},
    {"application/vnd.ms-powerpoint.slideshow.macroenabled.12", F::Pptx},
    {"application/vnd.oasis.opendocument.text", F::Odt},
    {"application/vnd.oasis.opendocument.presentation", F::Odp},
    {"application/vnd.oasis.opendocument.spreadsheet", F::Ods},
    {"application/epub+zip", F::Epub},
    {"application/vnd.ms-excel", F::Excel},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", F::Excel},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.template", F::Excel},
    {"application/vnd.ms-excel.sheet.macroenabled.12", F::Excel},
    {"application/vnd.ms-excel.template.macroenabled.12", F::Excel},
    {"application/vnd.ms-excel.sheet.binary.macroenabled.12", F::Excel},
}};

constexpr std::string_view kCompoundSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
constexpr std::string_view kZipSignature{"PK\x03\x04", 4};
// The bytes the signature sniffer sees of a package.
constexpr std::size_t kHeadBytes = 4096;

Unexpected<CommandError> unsupported() {
  return fail("unsupported_document_format", "The selected file is not a supported document type.");
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The decision from the first bytes alone: PDF, or a compound file by its extension.
std::optional<Result<DetectedDocument>> by_signature(std::string_view head,
                                                     std::optional<std::string_view> name) {
  if (head.size() >= 5 && head.starts_with("%PDF-")) {
    return Result<DetectedDocument>(DetectedDocument{"application/pdf", F::Pdf});
  }
  if (!head.starts_with(kCompoundSignature)) return std::nullopt;
  const auto ext = name ? extension(*name) : std::nullopt;
  if (ext == "doc" || ext == "dot") return Result<DetectedDocument>(DetectedDocument{"application/msword", F::Doc});
  if (ext == "ppt" || ext == "pps" || ext == "pot") {
    return Result<DetectedDocument>(DetectedDocument{"application/vnd.ms-powerpoint", F::Ppt});
  }
  if (ext == "xls" || ext == "xlt") {
    return Result<DetectedDocument>(DetectedDocument{"application/vnd.ms-excel", F::Excel});
  }
  return Result<DetectedDocument>(unsupported());
}

// The sniffer's answer accepted by the table (plain text only as CSV by extension).
Result<DetectedDocument> accept_sniffed(std::string_view sniffed, std::optional<std::string_view> name) {
  if (sniffed == "text/plain" && name && extension(*name) == "csv") {
    return DetectedDocument{"text/csv", F::Csv};
  }
  std::string lower(sniffed);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [mime, format] : kAccepted) {
    if (mime == lower) return DetectedDocument{std::string(sniffed), format};
  }
  // A package whose main part was moved from its standard place is not recognised yet.
  return unsupported();
}

CommandError io_error(const zembra::ZembraError& error) { return CommandError::io(error.message()); }

}  // namespace

std::optional<std::string> extension(std::string_view name) {
  if (!is_valid_utf8(name)) return std::nullopt;
  if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) {
    name = name.substr(slash + 1);
  }
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

Result<DetectedDocument> detect_document(std::span<const std::uint8_t> bytes,
                                         std::optional<std::string_view> name) {
  if (auto decided = by_signature(as_text(bytes).substr(0, 8), name)) return std::move(*decided);
  auto sniffed = zembra::core::mime::detect_mime_type_from_bytes(bytes);
  if (!sniffed) return unsupported();
  return accept_sniffed(*sniffed, name);
}

Result<DocumentFormat> detected_document_format(std::span<const std::uint8_t> bytes,
                                                std::optional<std::string_view> name) {
  return VARNEL_TRY(detect_document(bytes, name)).format;
}

Result<DetectedDocument> detect_document_file(const std::filesystem::path& path,
                                              std::optional<std::string_view> name) {
  auto file = zembra::core::io::ReadOnlyFile::open(path);
  if (!file) return fail(io_error(file.error()));
  if (file->size() == 0 || file->size() > kMaxSourceBytes) {
    return fail("invalid_document_size", "The document is empty or exceeds Varnel's 512 MB source limit.");
  }
  std::array<std::uint8_t, kHeadBytes> head{};
  auto read = file->read_at(0, head);
  if (!read) return fail(io_error(read.error()));
  const std::span<const std::uint8_t> head_bytes(head.data(), *read);
  if (auto decided = by_signature(as_text(head_bytes).substr(0, 8), name)) return std::move(*decided);
  if (as_text(head_bytes).starts_with(kZipSignature)) {
    // A package: its signature (EPUB's stored "mimetype" entry comes first), else its parts,
    // read from its central directory.
    const auto sniffed = zembra::core::mime::sniff_signature(head_bytes);
    if (sniffed && *sniffed != zembra::core::mime::kZip &&
        !sniffed->starts_with(zembra::core::mime::kOpenDocumentPrefix)) {
      return accept_sniffed(*sniffed, name);
    }
    const auto package = zembra::core::mime::detect_zip_package_in_file(*file);
    if (!package) return unsupported();
    return accept_sniffed(*package, name);
  }
  auto bytes = zembra::core::io::read_whole_file(*file, kMaxSourceBytes);
  if (!bytes) return fail(io_error(bytes.error()));
  auto sniffed = zembra::core::mime::detect_mime_type_from_bytes(bytes->bytes());
  if (!sniffed) return unsupported();
  return accept_sniffed(*sniffed, name);
}

}  // namespace varnel::extraction_adapter::detection
