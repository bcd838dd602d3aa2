#pragma once

// The vocabulary of the transfer area, the private folders through which files enter the library
// ("transfers/imports") and leave it ("transfers/exports"): the kinds a staged file can have,
// the purposes a file is picked for, the records the interface receives and the checks of the
// names and media types that cross the boundary. Pure: nothing here touches a file or a row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"
#include "app/platform/ports.hpp"

namespace varnel::transfers {

// The kind of a staged file, decided from its content. The stored and JSON spelling, the
// extension of its file in the transfer area and its media type come from one table.
enum class ExternalFileKind {
  Png,
  Jpeg,
  Gif,
  Webp,
  Pdf,
  Doc,
  Docx,
  Ppt,
  Pptx,
  Odt,
  Odp,
  Rtf,
  Epub,
  Excel,
  Ods,
  Csv,
  Veruzirav,
  AnkiApkg,
  GeneratedJson,
  Varnelbackup,
};
inline constexpr std::size_t kExternalFileKindCount = 20;
constexpr auto json_enum(json::Tag<ExternalFileKind>) {
  return json::enumeration<ExternalFileKind>(
      "ExternalFileKind",
      {"png", "jpeg", "gif", "webp", "pdf", "doc", "docx", "ppt", "pptx", "odt", "odp", "rtf",
       "epub", "excel", "ods", "csv", "veruzirav", "anki_apkg", "generated_json", "varnelbackup"});
}

std::string_view kind_name(ExternalFileKind kind);
std::string_view kind_extension(ExternalFileKind kind);
std::string_view kind_media_type(ExternalFileKind kind);
// The kind spelled exactly `name`; "invalid_external_file_kind" otherwise.
Result<ExternalFileKind> parse_kind(std::string_view name);

// What a file is picked or uploaded for. The order indexes the byte limits and dialogs.
enum class ExternalImportPurpose { Image, PdfDocument, Document, StudyContent, LibraryBackup };
constexpr auto json_enum(json::Tag<ExternalImportPurpose>) {
  return json::enumeration<ExternalImportPurpose>(
      "ExternalImportPurpose",
      {"image", "pdf_document", "document", "study_content", "library_backup"});
}

std::string_view purpose_name(ExternalImportPurpose purpose);
// The purpose spelled exactly `name`; "invalid_external_file_purpose" otherwise.
Result<ExternalImportPurpose> parse_purpose(std::string_view name);
// The largest picked file of the purpose, in bytes (a picked file holds 1 to this many).
std::uint64_t purpose_byte_limit(ExternalImportPurpose purpose);
// The kinds a pick of the purpose can be classified as.
std::span<const ExternalFileKind> purpose_kinds(ExternalImportPurpose purpose);

// Seven days: the lifetime of a staged import or a prepared export.
inline constexpr std::int64_t kTransferLifetimeMillis = 604'800'000;
// `now` plus the lifetime, saturating at the largest signed 64-bit value.
std::int64_t transfer_expiry(std::int64_t now);

// The open dialog of a pick for the purpose (one filter, no suggested name).
platform::ExternalFileRequest import_request(ExternalImportPurpose purpose);
// The save dialog of an export whose suggested file name is `suggested_name`.
platform::ExternalFileRequest export_request(std::string_view suggested_name);

// A pick of several files reserves this many per-file identifiers.
inline constexpr std::size_t kMaxPickedFiles = 50;
// The per-file identifier of file `index` of a pick: the first 16 bytes of
// SHA-256(operation_id + ":" + index) as 32 lower-case hexadecimal characters.
std::string file_operation_id(std::string_view operation_id, std::uint64_t index);

// A file name reported by the platform or stored for an export: trimmed of Unicode white space,
// 1 to 255 characters, no control character, "/" or "\" ("invalid_external_file_name").
Result<std::string> validate_display_name(std::string_view name);
// A media type text: trimmed, 1 to 255 characters, no control character
// ("invalid_external_media_type", "The prepared export has an invalid media type.").
Result<std::string> validate_media_type(std::string_view media_type);
// True when `text` holds a character U+0000-U+001F or U+007F-U+009F (or is not UTF-8).
bool has_control_character(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Records the interface receives and sends.

struct StagedExternalFileDto {
  std::string id;
  ExternalImportPurpose purpose = ExternalImportPurpose::Image;
  ExternalFileKind detected_kind = ExternalFileKind::Png;
  std::string display_name;
  std::string media_type;
  std::int64_t byte_size = 0;
  std::string sha256;
  std::int64_t expires_at = 0;

  bool operator==(const StagedExternalFileDto&) const = default;
};
constexpr auto json_record(json::Tag<StagedExternalFileDto>) {
  using R = StagedExternalFileDto;
  return json::record<R>("StagedExternalFileDto", json::required("id", &R::id),
                         json::required("purpose", &R::purpose),
                         json::required("detectedKind", &R::detected_kind),
                         json::required("displayName", &R::display_name),
                         json::required("mediaType", &R::media_type),
                         json::required("byteSize", &R::byte_size),
                         json::required("sha256", &R::sha256),
                         json::required("expiresAt", &R::expires_at));
}

struct SkippedExternalFileDto {
  std::string display_name;
  std::string message;

  bool operator==(const SkippedExternalFileDto&) const = default;
};
constexpr auto json_record(json::Tag<SkippedExternalFileDto>) {
  using R = SkippedExternalFileDto;
  return json::record<R>("SkippedExternalFileDto", json::required("displayName", &R::display_name),
                         json::required("message", &R::message));
}

struct StagedExternalFilesDto {
  std::vector<StagedExternalFileDto> files;
  std::vector<SkippedExternalFileDto> skipped;

  bool operator==(const StagedExternalFilesDto&) const = default;
};
constexpr auto json_record(json::Tag<StagedExternalFilesDto>) {
  using R = StagedExternalFilesDto;
  return json::record<R>("StagedExternalFilesDto", json::required("files", &R::files),
                         json::required("skipped", &R::skipped));
}

struct PreparedExportDto {
  std::string id;
  std::string purpose;
  std::string suggested_filename;
  std::string media_type;
  std::int64_t byte_size = 0;
  std::string sha256;
  std::int64_t expires_at = 0;

  bool operator==(const PreparedExportDto&) const = default;
};
constexpr auto json_record(json::Tag<PreparedExportDto>) {
  using R = PreparedExportDto;
  return json::record<R>("PreparedExportDto", json::required("id", &R::id),
                         json::required("purpose", &R::purpose),
                         json::required("suggestedFilename", &R::suggested_filename),
                         json::required("mediaType", &R::media_type),
                         json::required("byteSize", &R::byte_size),
                         json::required("sha256", &R::sha256),
                         json::required("expiresAt", &R::expires_at));
}

struct StageExternalImportInput {
  std::string operation_id;
  ExternalImportPurpose purpose = ExternalImportPurpose::Image;
};
constexpr auto json_record(json::Tag<StageExternalImportInput>) {
  using R = StageExternalImportInput;
  return json::record<R>("StageExternalImportInput",
                         json::required("operationId", &R::operation_id),
                         json::required("purpose", &R::purpose));
}

struct ReleaseExternalImportInput {
  std::string staged_file_id;
};
constexpr auto json_record(json::Tag<ReleaseExternalImportInput>) {
  using R = ReleaseExternalImportInput;
  return json::record<R>("ReleaseExternalImportInput",
                         json::required("stagedFileId", &R::staged_file_id));
}

struct PreparedExportInput {
  std::string prepared_export_id;
};
constexpr auto json_record(json::Tag<PreparedExportInput>) {
  using R = PreparedExportInput;
  return json::record<R>("PreparedExportInput",
                         json::required("preparedExportId", &R::prepared_export_id));
}

}  // namespace varnel::transfers
