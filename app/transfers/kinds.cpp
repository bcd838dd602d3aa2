#include "app/transfers/kinds.hpp"

#include <cstdio>
#include <limits>

#include "app/foundation/json.hpp"
#include "app/foundation/utf8.hpp"

namespace varnel::transfers {
namespace {

struct KindRow {
  std::string_view extension;
  std::string_view media_type;
};

constexpr std::array<KindRow, kExternalFileKindCount> kKinds = {{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"pdf", "application/pdf"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"rtf", "application/rtf"},
    {"epub", "application/epub+zip"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"csv", "text/csv"},
    {"veruzirav", "application/vnd.varnel.veruzirav"},
    {"apkg", "application/octet-stream"},
    {"json", "application/json"},
    {"varnelbackup", "application/vnd.varnel.backup"},
}};

using K = ExternalFileKind;
constexpr std::array kImageKinds = {K::Png, K::Jpeg, K::Gif, K::Webp};
constexpr std::array kPdfKinds = {K::Pdf};
constexpr std::array kDocumentKinds = {K::Pdf, K::Doc,  K::Docx,  K::Ppt, K::Pptx, K::Odt,
                                       K::Odp, K::Rtf,  K::Epub,  K::Excel, K::Ods, K::Csv};
constexpr std::array kStudyKinds = {K::AnkiApkg, K::Veruzirav, K::GeneratedJson};
constexpr std::array kBackupKinds = {K::Varnelbackup};

struct PurposeRow {
  std::uint64_t byte_limit;
  std::span<const ExternalFileKind> kinds;
  std::string_view title;
  std::string_view filter_name;
  std::span<const std::string_view> extensions;
};

constexpr std::array<std::string_view, 5> kImageExtensions = {"png", "jpg", "jpeg", "gif", "webp"};
constexpr std::array<std::string_view, 1> kPdfExtensions = {"pdf"};
constexpr std::array<std::string_view, 21> kDocumentExtensions = {
    "pdf", "doc", "docx", "docm", "ppt",  "pps",  "pot",  "pptx", "pptm", "ppsx", "potx",
    "odt", "odp", "rtf",  "epub", "xls",  "xlsx", "xlsm", "xlsb", "ods",  "csv"};
constexpr std::array<std::string_view, 3> kStudyExtensions = {"veruzirav", "apkg", "json"};
constexpr std::array<std::string_view, 1> kBackupExtensions = {"varnelbackup"};

const std::array<PurposeRow, 5> kPurposes = {{
    {26'214'400, kImageKinds, "Choose an image", "Images", kImageExtensions},
    {536'870'912, kPdfKinds, "Choose a PDF document", "PDF documents", kPdfExtensions},
    {536'870'912, kDocumentKinds, "Choose a document", "Supported documents", kDocumentExtensions},
    {671'088'640, kStudyKinds, "Import flashcards", "varnel, Anki deck, or generated JSON",
     kStudyExtensions},
    {8'589'934'592, kBackupKinds, "Choose an varnel library backup", "varnel library backup",
     kBackupExtensions},
}};

const PurposeRow& purpose_row(ExternalImportPurpose purpose) {
  return kPurposes[static_cast<std::size_t>(purpose)];
}

// The number of Unicode scalar values in valid UTF-8 text.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Trimmed, 1 to 255 characters, no control character, and (when `no_slashes`) no "/" or "\".
std::optional<std::string> checked_text(std::string_view text, bool no_slashes) {
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string_view trimmed = trim_unicode_white_space(text);
  const std::size_t count = scalar_count(trimmed);
  if (count == 0 || count >= 256 || has_control_character(trimmed)) return std::nullopt;
  if (no_slashes && trimmed.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::string_view kind_name(ExternalFileKind kind) { return json::text_of(kind); }
std::string_view kind_extension(ExternalFileKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].extension;
}
std::string_view kind_media_type(ExternalFileKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].media_type;
}

Result<ExternalFileKind> parse_kind(std::string_view name) {
  for (std::size_t i = 0; i < kExternalFileKindCount; ++i) {
    const auto kind = static_cast<ExternalFileKind>(i);
    if (kind_name(kind) == name) return kind;
  }
  return fail("invalid_external_file_kind", "The staged file type is invalid.");
}

std::string_view purpose_name(ExternalImportPurpose purpose) { return json::text_of(purpose); }

Result<ExternalImportPurpose> parse_purpose(std::string_view name) {
  for (std::size_t i = 0; i < kPurposes.size(); ++i) {
    const auto purpose = static_cast<ExternalImportPurpose>(i);
    if (purpose_name(purpose) == name) return purpose;
  }
  return fail("invalid_external_file_purpose", "The staged file purpose is invalid.");
}

std::uint64_t purpose_byte_limit(ExternalImportPurpose purpose) {
  return purpose_row(purpose).byte_limit;
}

std::span<const ExternalFileKind> purpose_kinds(ExternalImportPurpose purpose) {
  return purpose_row(purpose).kinds;
}

std::int64_t transfer_expiry(std::int64_t now) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  return now > kMax - kTransferLifetimeMillis ? kMax : now + kTransferLifetimeMillis;
}

platform::ExternalFileRequest import_request(ExternalImportPurpose purpose) {
  const PurposeRow& row = purpose_row(purpose);
  platform::FileFilter filter{std::string(row.filter_name), {}};
  for (auto extension : row.extensions) filter.extensions.emplace_back(extension);
  return {std::string(row.title), std::nullopt, {std::move(filter)}};
}

platform::ExternalFileRequest export_request(std::string_view suggested_name) {
  platform::ExternalFileRequest request{"Save as", std::string(suggested_name), {{"File", {}}}};
  std::string_view last = suggested_name;
  if (auto slash = last.find_last_of('/'); slash != std::string_view::npos) {
    last = last.substr(slash + 1);
  }
  const auto dot = last.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return request;
  const std::string_view extension = last.substr(dot + 1);
  if (extension.empty() || !is_valid_utf8(extension)) return request;
  std::string lower(extension);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string upper(extension);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  struct Named {
    std::string_view extension, title, filter;
  };
  static constexpr std::array<Named, 4> kNamed = {{
      {"pdf", "Save as PDF", "PDF document"},
      {"pptx", "Save as PowerPoint", "PowerPoint presentation"},
      {"veruzirav", "Save deck", "Varnel deck"},
      {"varnelbackup", "Save library backup", "Varnel library backup"},
  }};
  request.filters = {{upper + " file", {std::string(extension)}}};
  for (const auto& named : kNamed) {
    if (named.extension == lower) {
      request.title = std::string(named.title);
      request.filters.front().name = std::string(named.filter);
    }
  }
  return request;
}

std::string file_operation_id(std::string_view operation_id, std::uint64_t index) {
  std::string text(operation_id);
  text += ':';
  text += std::to_string(index);
  return json::sha256_hex(text).substr(0, 32);
}

bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const char32_t c = decode_utf8_at(text, at, length);
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    at += length;
  }
  return false;
}

Result<std::string> validate_display_name(std::string_view name) {
  if (auto checked = checked_text(name, true)) return std::move(*checked);
  return fail("invalid_external_file_name", "The selected file has an invalid name.");
}

Result<std::string> validate_media_type(std::string_view media_type) {
  if (auto checked = checked_text(media_type, false)) return std::move(*checked);
  return fail("invalid_external_media_type", "The prepared export has an invalid media type.");
}

}  // namespace varnel::transfers
