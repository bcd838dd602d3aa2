#include "app/transfers/image_uploads.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <tuple>

#include "app/foundation/entity_id.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/logging.hpp"
#include "app/transfers/transfer_files.hpp"
#include "documents/assets/recognition.hpp"
#include "documents/external_file_images/upload_data.hpp"
#include "study/content/occlusion/canonical_image.hpp"

namespace varnel::transfers {
namespace {

using library::sqlite::Connection;
namespace upload = documents::external_file_images;

constexpr std::string_view kLabel = "image upload";
constexpr std::string_view kTarget = "documents.image_upload";

Unexpected<CommandError> refuse(std::string message) {
  return fail(std::string(upload::kInvalidImageUpload), std::move(message));
}

Result<std::string> check_identity(std::string_view operation_id, std::string_view display_name) {
  VARNEL_TRY(validate_entity_id(operation_id, kLabel));
  return validate_image_name(display_name);
}

// The staged image at `relative` is a regular file (not a link) of the record's size and digest.
Result<void> verify_bytes(const std::filesystem::path& root, std::string_view relative,
                          const StagedExternalFileDto& expected) {
  const Entry entry = VARNEL_TRY(inspect(root, relative));
  if (entry.kind == EntryKind::Missing) return fail(file_error("inspect staged image", ENOENT));
  if (entry.kind != EntryKind::Regular || entry.byte_size != expected.byte_size) {
    return refuse("The staged image no longer matches its upload.");
  }
  auto bytes = VARNEL_TRY(read_small_file(root, relative, upload::kMaxImageBytes + 1));
  if (!bytes || json::sha256_hex(*bytes) != expected.sha256) {
    return refuse("The staged image no longer matches its upload.");
  }
  return {};
}

// The record stored under the candidate's identity when it matches it (the stored expiry kept).
Result<std::optional<StagedExternalFileDto>> existing(Connection& connection,
                                                      const platform::AppPaths& paths,
                                                      const StagedExternalFileDto& candidate,
                                                      std::string_view relative_path,
                                                      std::int64_t now) {
  auto row = VARNEL_TRY((connection.query_one<std::string, std::string, std::string, std::int64_t,
                                              std::string, std::string, std::string, std::int64_t>(
      "SELECT purpose, detected_kind, display_name, byte_size, sha256, relative_path, state, "
      "expires_at FROM staged_external_imports WHERE id = ?1 AND operation_id = ?1",
      candidate.id)));
  if (!row) return std::nullopt;
  auto& [purpose, kind, name, size, sha256, stored_path, state, expires_at] = *row;
  const bool same = purpose == "image" && kind == kind_name(candidate.detected_kind) &&
                    name == candidate.display_name && size == candidate.byte_size &&
                    sha256 == candidate.sha256 && stored_path == relative_path;
  const bool usable = state == "consumed" || (state == "staged" && now < expires_at);
  if (!same || !usable) {
    return refuse("This image-upload identity belongs to a different or expired selection.");
  }
  if (state == "staged") VARNEL_TRY(verify_bytes(paths.root(), stored_path, candidate));
  StagedExternalFileDto found = candidate;
  found.expires_at = expires_at;
  return std::make_optional(std::move(found));
}

void log_admission(std::string_view event, std::string_view message, std::string_view operation,
                   std::size_t bytes, std::optional<bool> reused) {
  json::Value fields = json::Value::object();
  fields["operation"] = std::string(operation);
  fields["bytes"] = static_cast<std::uint64_t>(bytes);
  if (reused) fields["reused"] = *reused;
  logging::emit(logging::LogLevel::Info, kTarget, event, message, std::move(fields));
}

}  // namespace

Result<std::string> validate_image_name(std::string_view name) {
  auto checked = validate_display_name(name);
  if (!checked) return refuse("The image filename is invalid.");
  return std::move(*checked);
}

Result<StagedExternalFileDto> stage_image_bytes(const library::Database& database,
                                                const platform::AppPaths& paths,
                                                const Clock& clock, std::string_view operation_id,
                                                std::string_view display_name,
                                                std::string_view bytes) {
  const std::string name = VARNEL_TRY(check_identity(operation_id, display_name));
  VARNEL_TRY(upload::check_image_byte_count(bytes.size()));
  log_admission("image_upload_native_admission_started",
                "A completely staged browser image entered native admission.", operation_id,
                bytes.size(), std::nullopt);
  const auto recognized = VARNEL_TRY(documents::assets::detect_image_bytes(bytes));
  std::optional<ExternalFileKind> kind;
  for (ExternalFileKind accepted : {ExternalFileKind::Png, ExternalFileKind::Jpeg, ExternalFileKind::Webp}) {
    if (kind_media_type(accepted) == recognized.media_type) kind = accepted;
  }
  if (!kind) return refuse("Choose a PNG, JPEG, or WebP still image.");
  VARNEL_TRY(study::cards::questions::occlusion::CanonicalImage::decode(bytes));

  const std::string relative_path = import_relative_path(operation_id, kind_extension(*kind));
  const std::int64_t now = VARNEL_TRY(read_clock(clock));
  const StagedExternalFileDto candidate{std::string(operation_id),
                                        ExternalImportPurpose::Image,
                                        *kind,
                                        name,
                                        std::string(kind_media_type(*kind)),
                                        static_cast<std::int64_t>(bytes.size()),
                                        json::sha256_hex(bytes),
                                        transfer_expiry(now)};
  auto lookup = [&](Connection& connection) {
    return existing(connection, paths, candidate, relative_path, now);
  };
  if (auto found = VARNEL_TRY(database.with_connection(lookup))) {
    log_admission("image_upload_native_admission_completed",
                  "Native image admission reused the already acknowledged staged selection.",
                  operation_id, bytes.size(), true);
    return std::move(*found);
  }

  const OperationClaim claim = VARNEL_TRY(claim_operation(operation_id));
  VARNEL_TRY(create_folder(paths.root(), kImportsFolder));
  const bool created = VARNEL_TRY(write_new_file(paths.root(), relative_path, bytes));
  if (!created) VARNEL_TRY(verify_bytes(paths.root(), relative_path, candidate));
  VARNEL_TRY(database.with_connection([&](Connection& connection) -> Result<void> {
    VARNEL_TRY(connection.execute(
        "INSERT INTO staged_external_imports (id, operation_id, purpose, detected_kind, "
        "display_name, media_type, byte_size, sha256, relative_path, state, created_at, "
        "updated_at, expires_at) VALUES (?1, ?1, 'image', ?2, ?3, ?4, ?5, ?6, ?7, 'staged', ?8, "
        "?8, ?9) ON CONFLICT(operation_id) DO NOTHING",
        candidate.id, kind_name(*kind), candidate.display_name, candidate.media_type,
        candidate.byte_size, candidate.sha256, relative_path, now, candidate.expires_at));
    return {};
  }));
  auto stored = VARNEL_TRY(database.with_connection(lookup));
  if (!stored) return refuse("The image upload receipt could not be read.");
  log_admission("image_upload_native_admission_completed",
                "Native image admission completed without retaining a second encoded payload.",
                operation_id, bytes.size(), false);
  return std::move(*stored);
}

Result<StagedExternalFileDto> stage_image(const library::Database& database,
                                          const platform::AppPaths& paths, const Clock& clock,
                                          const StageImageFileInput& input) {
  const std::string name = VARNEL_TRY(check_identity(input.operation_id, input.display_name));
  const std::string bytes = VARNEL_TRY(upload::decode_image_upload(input.data_base64));
  return stage_image_bytes(database, paths, clock, input.operation_id, name, bytes);
}

Result<std::optional<StagedExternalFileDto>> stage_image_chunk(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    const StageImageFileChunkInput& input) {
  const std::string name = VARNEL_TRY(check_identity(input.operation_id, input.display_name));
  VARNEL_TRY(upload::check_chunk_position(input.total_bytes, input.offset));

  // A finished upload answers every later chunk from its row.
  auto row = VARNEL_TRY(database.with_connection([&](Connection& connection) {
    return library::sqlite::or_database_error(connection.query_one<std::string, std::string, std::string, std::string, std::int64_t,
                                std::string, std::string, std::string, std::int64_t>(
        "SELECT purpose, detected_kind, display_name, media_type, byte_size, sha256, "
        "relative_path, state, expires_at FROM staged_external_imports "
        "WHERE id = ?1 AND operation_id = ?1",
        input.operation_id));
  }));
  if (row) {
    auto& [purpose, kind_text, stored_name, media_type, size, sha256, relative_path, state,
           expires_at] = *row;
    if (purpose != "image" || stored_name != name || size != input.total_bytes ||
        (state != "staged" && state != "consumed")) {
      return refuse("This image-upload identity belongs to a different selection.");
    }
    const ExternalFileKind kind = VARNEL_TRY(parse_kind(kind_text));
    if (media_type != kind_media_type(kind)) {
      return refuse("The staged image media type is inconsistent.");
    }
    StagedExternalFileDto record{input.operation_id, ExternalImportPurpose::Image, kind, name,
                                 media_type,         size,                         sha256,
                                 expires_at};
    if (state == "staged") {
      if (!names_file_in(relative_path, kImportsFolder)) {
        return refuse("The staged image no longer matches its upload.");
      }
      VARNEL_TRY(verify_bytes(paths.root(), relative_path, record));
    }
    return std::make_optional(std::move(record));
  }

  const std::string chunk =
      VARNEL_TRY(upload::decode_image_upload_chunk(input.data_base64, input.offset, input.total_bytes));
  OperationClaim claim = VARNEL_TRY(claim_operation(input.operation_id));
  VARNEL_TRY(create_folder(paths.root(), kImportsFolder));
  const std::string partial = partial_relative_path(input.operation_id);
  platform::UniqueFd fd = VARNEL_TRY(open_for_update(paths.root(), partial));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return fail(file_error("inspect partial upload", errno));
  const std::int64_t size = status.st_size;
  if (size < input.offset || size > input.total_bytes) {
    return refuse("The partial image upload has an invalid byte range.");
  }
  const std::int64_t length = static_cast<std::int64_t>(chunk.size());
  const std::int64_t overlap = std::min(length, size - input.offset);
  if (overlap > 0) {
    std::string present(static_cast<std::size_t>(overlap), '\0');
    const ssize_t n = ::pread(fd.get(), present.data(), present.size(), input.offset);
    if (n != static_cast<ssize_t>(present.size())) return fail(file_error("read partial upload", errno));
    if (std::string_view(chunk).substr(0, present.size()) != present) {
      return refuse("This image-upload identity was retried with different bytes.");
    }
  }
  std::int64_t grown = size;
  if (overlap < length) {
    const std::string_view rest = std::string_view(chunk).substr(static_cast<std::size_t>(overlap));
    std::size_t written = 0;
    while (written < rest.size()) {
      const ssize_t n = ::pwrite(fd.get(), rest.data() + written, rest.size() - written,
                                 size + static_cast<std::int64_t>(written));
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(file_error("write partial upload", errno));
      }
      written += static_cast<std::size_t>(n);
    }
    if (::fdatasync(fd.get()) != 0) return fail(file_error("flush partial upload", errno));
    grown = size + static_cast<std::int64_t>(rest.size());
  }
  if (grown > input.total_bytes) return refuse("The partial image upload exceeds the expected size.");
  if (!input.final_chunk) return std::nullopt;
  if (grown != input.total_bytes) {
    return refuse("The final image upload chunk arrived before all bytes were staged.");
  }
  fd.reset();
  auto bytes = VARNEL_TRY(read_small_file(paths.root(), partial, upload::kMaxImageBytes));
  if (!bytes) return refuse("The partial image upload has an invalid byte range.");
  // The claim is handed over: stage_image_bytes takes its own for the final file.
  {
    const OperationClaim released = std::move(claim);
  }
  auto staged = VARNEL_TRY(stage_image_bytes(database, paths, clock, input.operation_id, name, *bytes));
  VARNEL_TRY(remove_file(paths.root(), partial));
  return std::make_optional(std::move(staged));
}

}  // namespace varnel::transfers
