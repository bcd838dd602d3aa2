#include "app/transfers/picked_files.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/transfers/staged_imports.hpp"
#include "app/transfers/transfer_files.hpp"
#include "documents/assets/recognition.hpp"
#include "extraction/adapter/detection.hpp"

namespace varnel::transfers {
namespace {

using library::sqlite::Connection;
namespace detection = extraction_adapter::detection;

// Up to `count` bytes from the start of an open file, in one read.
Result<std::string> read_head(int fd, std::size_t count) {
  std::string head(count, '\0');
  const ssize_t n = ::pread(fd, head.data(), count, 0);
  if (n < 0) return fail(file_error("read picked file", errno));
  head.resize(static_cast<std::size_t>(n));
  return head;
}

// Reads a JSON text as a stream, keeping only whether its top-level object has a "format"
// member equal to "varnel-flashcards". Deeper values are parsed and dropped.
class EnvelopeProbe : public nlohmann::json_sax<nlohmann::json> {
 public:
  static constexpr std::size_t kMaxDepth = 1024;

  bool null() override { return value(false); }
  bool boolean(bool) override { return value(false); }
  bool number_integer(number_integer_t) override { return value(false); }
  bool number_unsigned(number_unsigned_t) override { return value(false); }
  bool number_float(number_float_t, const string_t&) override { return value(false); }
  bool string(string_t& text) override { return value(text == "varnel-flashcards"); }
  bool binary(binary_t&) override { return value(false); }
  bool start_object(std::size_t) override { return enter(true); }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(false); }
  bool end_array() override { return leave(); }
  bool key(string_t& key) override {
    at_format_ = depth_ == 1 && top_is_object_ && key == "format";
    if (at_format_ && ++format_keys_ > 1) return false;  // a repeated key is not strict JSON
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  bool is_envelope() const { return envelope_; }

 private:
  bool value(bool is_marker) {
    if (at_format_ && depth_ == 1) envelope_ = is_marker;
    at_format_ = false;
    return true;
  }
  bool enter(bool object) {
    if (depth_ == 0) top_is_object_ = object;
    if (at_format_ && depth_ == 1) envelope_ = false;
    at_format_ = false;
    return ++depth_ <= kMaxDepth;
  }
  bool leave() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  std::size_t format_keys_ = 0;
  bool top_is_object_ = false;
  bool at_format_ = false;
  bool envelope_ = false;
};

Result<ExternalFileKind> classify_study_content(const std::filesystem::path& file, int fd) {
  const std::string head = VARNEL_TRY(read_head(fd, 16));
  if (head.size() >= 4 && head.starts_with(std::string_view("PK\x03\x04", 4))) {
    return ExternalFileKind::AnkiApkg;
  }
  if (head == std::string_view("SQLite format 3\0", 16)) {
    auto format = VARNEL_TRY(sqlite_metadata(file, "package_metadata"));
    if (format && *format == "veruzirav-sqlite") return ExternalFileKind::Veruzirav;
    return fail("invalid_package", "The selected SQLite file is not an varnel deck package.");
  }
  std::ifstream stream(file, std::ios::binary);
  EnvelopeProbe probe;
  const bool parsed = stream && nlohmann::json::sax_parse(stream, &probe);
  if (!parsed) {
    return fail("invalid_flashcard_import_json",
                "Select an varnel deck, an Anki .apkg deck, or valid generated JSON.");
  }
  if (!probe.is_envelope()) {
    return fail("unsupported_flashcard_import",
                "The selected JSON is not a supported varnel generated-flashcard file.");
  }
  return ExternalFileKind::GeneratedJson;
}

Result<ExternalFileKind> classify_document(const std::filesystem::path& file,
                                           std::string_view display_name) {
  using detection::DocumentFormat;
  const auto detected = VARNEL_TRY(detection::detect_document_file(file, display_name));
  switch (detected.format) {
    case DocumentFormat::Pdf: return ExternalFileKind::Pdf;
    case DocumentFormat::Doc: return ExternalFileKind::Doc;
    case DocumentFormat::Docx: return ExternalFileKind::Docx;
    case DocumentFormat::Ppt: return ExternalFileKind::Ppt;
    case DocumentFormat::Pptx: return ExternalFileKind::Pptx;
    case DocumentFormat::Odt: return ExternalFileKind::Odt;
    case DocumentFormat::Odp: return ExternalFileKind::Odp;
    case DocumentFormat::Rtf: return ExternalFileKind::Rtf;
    case DocumentFormat::Epub: return ExternalFileKind::Epub;
    case DocumentFormat::Excel: return ExternalFileKind::Excel;
    case DocumentFormat::Ods: return ExternalFileKind::Ods;
    case DocumentFormat::Csv: return ExternalFileKind::Csv;
  }
  return fail("unsupported_document_format", "The selected file is not a supported document type.");
}

Result<ExternalFileKind> classify_image(int fd) {
  const std::string head = VARNEL_TRY(read_head(fd, 16));
  const auto recognized = VARNEL_TRY(documents::assets::detect_image_bytes(head));
  for (ExternalFileKind kind : purpose_kinds(ExternalImportPurpose::Image)) {
    if (kind_media_type(kind) == recognized.media_type) return kind;
  }
  return fail(std::string(documents::assets::kUnsupportedImageCode),
              std::string(documents::assets::kUnsupportedImageMessage));
}

}  // namespace

Result<platform::ImportDestination> pick_destination(const platform::AppPaths& paths,
                                                     std::string_view id,
                                                     ExternalImportPurpose purpose) {
  VARNEL_TRY(create_folder(paths.root(), kImportsFolder));
  const std::string partial = partial_relative_path(id);
  VARNEL_TRY(remove_file(paths.root(), partial));
  return platform::ImportDestination{paths.root() / partial, purpose_byte_limit(purpose)};
}

platform::ExternalFilePort::DestinationFor pick_destinations(const platform::AppPaths& paths,
                                                             std::string operation_id,
                                                             ExternalImportPurpose purpose) {
  return [paths, operation_id = std::move(operation_id),
          purpose](std::size_t index) -> Result<platform::ImportDestination> {
    if (index >= kMaxPickedFiles) {
      return fail("external_file_too_many",
                  "Choose at most " + std::to_string(kMaxPickedFiles) + " files at once.");
    }
    return pick_destination(paths, file_operation_id(operation_id, index), purpose);
  };
}

Result<std::optional<std::string>> sqlite_metadata(const std::filesystem::path& file,
                                                   std::string_view table) {
  if (table != "package_metadata" && table != "backup_metadata") {
    return fail("invalid_external_file_metadata", "The external file metadata table is invalid.");
  }
  auto opened = Connection::open(file.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!opened) return fail(library::sqlite::database_error(opened.error()));
  Connection connection = std::move(*opened);
  VARNEL_TRY(connection.harden_for_untrusted_file());
  VARNEL_TRY(connection.execute("PRAGMA query_only = true"));
  const std::string sql = "SELECT value FROM " + std::string(table) + " WHERE key = ?1";
  auto row = connection.query_one<std::string>(sql, std::string_view("format"));
  connection.close();
  if (!row) {
    return fail("invalid_external_file_metadata",
                "The selected file does not contain valid varnel metadata.");
  }
  return std::move(*row);
}

Result<ExternalFileKind> classify_picked_file(const platform::AppPaths& paths, std::string_view id,
                                              ExternalImportPurpose purpose,
                                              std::string_view display_name) {
  const std::string partial = partial_relative_path(id);
  const std::filesystem::path file = paths.root() / partial;
  if (purpose == ExternalImportPurpose::LibraryBackup) {
    auto format = VARNEL_TRY(sqlite_metadata(file, "backup_metadata"));
    if (format && *format == "varnel-library-backup") return ExternalFileKind::Varnelbackup;
    return fail("invalid_backup", "The selected file is not an varnel library backup.");
  }
  auto fd = VARNEL_TRY(open_regular(paths.root(), partial));
  if (!fd) return fail(file_error("open picked file", ENOENT));
  switch (purpose) {
    case ExternalImportPurpose::Image:
      return classify_image(fd->get());
    case ExternalImportPurpose::PdfDocument: {
      const std::string head = VARNEL_TRY(read_head(fd->get(), 5));
      if (head.size() < 5) return fail(file_error("read picked file", EIO));
      if (head != "%PDF-") return fail("invalid_pdf", "The selected file is not a PDF.");
      return ExternalFileKind::Pdf;
    }
    case ExternalImportPurpose::Document:
      return classify_document(file, display_name);
    case ExternalImportPurpose::StudyContent:
      return classify_study_content(file, fd->get());
    case ExternalImportPurpose::LibraryBackup:
      break;
  }
  return fail("invalid_external_file_purpose", "The staged file purpose is invalid.");
}

Result<StagedExternalFileDto> finalize_acquired_import(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    std::string_view id, ExternalImportPurpose purpose,
    const platform::ExternalAcquireResult& report) {
  const std::string display_name = VARNEL_TRY(validate_display_name(report.display_name));
  if (report.media_type &&
      (report.media_type->size() > 255 || has_control_character(*report.media_type))) {
    return fail("invalid_external_media_type", "The selected file reported an invalid media type.");
  }
  const std::string partial = partial_relative_path(id);
  const Entry entry = VARNEL_TRY(inspect(paths.root(), partial));
  if (entry.kind != EntryKind::Regular || entry.byte_size == 0 ||
      static_cast<std::uint64_t>(entry.byte_size) > purpose_byte_limit(purpose)) {
    return fail("external_file_size_invalid",
                "The selected file is empty or exceeds the supported size limit.");
  }
  if (static_cast<std::uint64_t>(entry.byte_size) != report.byte_size) {
    return fail("external_file_transfer_mismatch",
                "The platform file adapter reported a different byte count than the staged file.");
  }
  const FileDigest digest = VARNEL_TRY(hash_file(paths.root(), partial));
  const ExternalFileKind kind = VARNEL_TRY(classify_picked_file(paths, id, purpose, display_name));
  const std::string final_path = import_relative_path(id, kind_extension(kind));
  // A row of this identifier owns the final file: answer it instead of clearing that file.
  auto earlier = VARNEL_TRY(database.with_connection(
      [&](Connection& connection) { return load_import_by_operation(connection, paths, id); }));
  if (earlier) {
    VARNEL_TRY(remove_file(paths.root(), partial));
    return std::move(*earlier);
  }
  VARNEL_TRY(remove_file(paths.root(), final_path));
  const std::int64_t now = VARNEL_TRY(read_clock(clock));
  const std::int64_t expires_at = transfer_expiry(now);
  StagedExternalFileDto staged{std::string(id),          purpose,        kind,
                               display_name,             std::string(kind_media_type(kind)),
                               digest.byte_size,         digest.sha256,  expires_at};

  auto inserted = database.with_connection([&](Connection& connection) -> Result<void> {
    VARNEL_TRY(connection.execute(
        "INSERT INTO staged_external_imports (id, operation_id, purpose, detected_kind, "
        "display_name, media_type, byte_size, sha256, relative_path, state, created_at, "
        "updated_at, expires_at) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'staging', ?9, ?9, ?10)",
        id, purpose_name(purpose), kind_name(kind), display_name, kind_media_type(kind),
        digest.byte_size, digest.sha256, final_path, now, expires_at));
    return {};
  });
  if (!inserted) {
    // Another attempt of the same operation may have staged it first.
    earlier = VARNEL_TRY(database.with_connection(
        [&](Connection& connection) { return load_import_by_operation(connection, paths, id); }));
    if (!earlier) return fail(std::move(inserted).error());
    VARNEL_TRY(remove_file(paths.root(), partial));
    return std::move(*earlier);
  }

  auto mark = [&](std::string_view state, std::int64_t at) {
    return database.with_connection([&](Connection& connection) -> Result<std::int64_t> {
      VARNEL_TRY(connection.execute(
          "UPDATE staged_external_imports SET state = ?3, updated_at = ?1 "
          "WHERE id = ?2 AND state = 'staging'",
          at, id, state));
      return connection.changes();
    });
  };
  if (auto renamed = rename_in_folder(paths.root(), partial, final_path); !renamed) {
    const auto failed_at = read_clock(clock);
    (void)mark("failed", failed_at ? *failed_at : 0);
    return fail(std::move(renamed).error());
  }
  VARNEL_TRY(sync_file(paths.root(), final_path));
  VARNEL_TRY(sync_folder(paths.root(), kImportsFolder));
  const std::int64_t staged_at = VARNEL_TRY(read_clock(clock));
  if (VARNEL_TRY(mark("staged", staged_at)) != 1) {
    return fail("external_file_state_changed", "The selected file changed while it was being staged.");
  }
  return staged;
}

}  // namespace varnel::transfers

#include "app/foundation/entity_id.hpp"

namespace varnel::transfers {

namespace {

Result<StagedExternalFileDto> finalize_or_discard(const library::Database& database,
                                                  const platform::AppPaths& paths,
                                                  const Clock& clock, std::string_view id,
                                                  ExternalImportPurpose purpose,
                                                  const platform::ExternalAcquireResult& report) {
  auto staged = finalize_acquired_import(database, paths, clock, id, purpose, report);
  if (!staged) (void)remove_file(paths.root(), partial_relative_path(id));
  return staged;
}

}  // namespace

Result<std::optional<StagedExternalFileDto>> select_and_stage_import(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    platform::ExternalFilePort& port, const platform::ShellHandle& shell,
    const StageExternalImportInput& input) {
  const std::string& id = input.operation_id;
  VARNEL_TRY(validate_entity_id(id, "external file selection"));
  auto earlier = VARNEL_TRY(database.with_connection(
      [&](Connection& connection) { return load_import_by_operation(connection, paths, id); }));
  if (earlier) return earlier;
  const OperationClaim claim = VARNEL_TRY(claim_operation(id));
  auto destination = VARNEL_TRY(pick_destination(paths, id, input.purpose));
  auto acquired = port.acquire_import(shell, import_request(input.purpose), std::move(destination)).get();
  if (!acquired || !*acquired) {
    // Nothing was staged: the partial file of this attempt goes.
    auto removed = remove_file(paths.root(), partial_relative_path(id));
    if (!acquired) return fail(std::move(acquired).error());
    VARNEL_TRY(std::move(removed));
    return std::nullopt;
  }
  auto& picked = *acquired;
  auto staged = VARNEL_TRY(finalize_or_discard(database, paths, clock, id, input.purpose, *picked));
  return std::make_optional(std::move(staged));
}

Result<StagedExternalFilesDto> select_and_stage_imports(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    platform::ExternalFilePort& port, const platform::ShellHandle& shell,
    const StageExternalImportInput& input) {
  const std::string& id = input.operation_id;
  VARNEL_TRY(validate_entity_id(id, "external file selection"));
  auto earlier = VARNEL_TRY(load_pick_replay(database, paths, id));
  if (!earlier.empty()) return StagedExternalFilesDto{std::move(earlier), {}};
  const OperationClaim claim = VARNEL_TRY(claim_operation(id));
  auto outcome = port.acquire_imports(shell, import_request(input.purpose), kMaxPickedFiles,
                                      pick_destinations(paths, id, input.purpose))
                     .get();
  if (!outcome) {
    for (std::size_t index = 0; index < kMaxPickedFiles; ++index) {
      (void)remove_file(paths.root(), partial_relative_path(file_operation_id(id, index)));
    }
    return fail(std::move(outcome).error());
  }
  auto& acquired = *outcome;
  StagedExternalFilesDto result;
  for (std::size_t index = 0; index < acquired.size(); ++index) {
    const std::string file_id = file_operation_id(id, index);
    auto staged = finalize_or_discard(database, paths, clock, file_id, input.purpose, acquired[index]);
    if (staged) {
      result.files.push_back(std::move(*staged));
    } else {
      result.skipped.push_back({acquired[index].display_name, staged.error().message});
    }
  }
  return result;
}

}  // namespace varnel::transfers
