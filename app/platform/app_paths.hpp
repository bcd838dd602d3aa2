#pragma once

// AppPaths: where the library lives on disk, and the one spelling of every managed file's path
// relative to the library root.
//
// Relative paths use "/" and never start with "/". Every helper checks the identifiers it is
// given (32 hexadecimal characters) and the extension, so that no name can leave its folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/foundation/error.hpp"
#include "app/foundation/expected.hpp"

namespace varnel::platform {

class AppPaths {
 public:
  // Forms the layout under `root` (the application data directory) and creates its fixed
  // folders: assets/images, assets/staging, assets/quarantine, documents, documents/staging,
  // transfers/imports and transfers/exports. Existing folders are fine. The first folder that
  // cannot be created ends the call with its error (folders made before it stay).
  static Expected<AppPaths, std::error_code> create(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& database_file() const { return database_file_; }
  const std::filesystem::path& images_dir() const { return images_dir_; }
  const std::filesystem::path& asset_staging_dir() const { return asset_staging_dir_; }
  const std::filesystem::path& asset_quarantine_dir() const { return asset_quarantine_dir_; }
  const std::filesystem::path& documents_dir() const { return documents_dir_; }

  bool operator==(const AppPaths&) const = default;

  // "assets/images/{asset}.{extension}"
  static Result<std::string> image_relative_path(std::string_view asset_id,
                                                 std::string_view extension);
  // "assets/staging/{draft}-{asset}.{extension}.stage"
  static Result<std::string> staged_asset_relative_path(std::string_view draft_id,
                                                        std::string_view asset_id,
                                                        std::string_view extension);
  // "documents/{document}/pages/page-{page}.png", the page padded to at least six digits.
  static Result<std::string> document_page_relative_path(std::string_view document_id,
                                                         std::uint64_t page);
  // "transfers/imports/{import}.{extension}"; an unusable extension becomes "bin".
  static Result<std::string> staged_import_relative_path(std::string_view import_id,
                                                         std::string_view extension);
  // "transfers/exports/{export}.{extension}"; an unusable extension becomes "bin".
  static Result<std::string> prepared_export_relative_path(std::string_view export_id,
                                                           std::string_view extension);
  // "documents/{document}/source.{extension}"; an unusable extension becomes "bin".
  static Result<std::string> document_source_relative_path_with_extension(
      std::string_view document_id, std::string_view extension);
  // "documents/staging/{staging}.{extension}.stage"; an unusable extension becomes "bin".
  static Result<std::string> staged_document_relative_path_with_extension(
      std::string_view staging_id, std::string_view extension);

  // True for 1 to 16 ASCII letters and digits.
  static bool is_plain_extension(std::string_view extension);
  // The extension itself when plain, else "bin". Letter case is kept.
  static std::string file_extension_or_bin(std::string_view extension);

 private:
  std::filesystem::path root_;
  std::filesystem::path database_file_;
  std::filesystem::path images_dir_;
  std::filesystem::path asset_staging_dir_;
  std::filesystem::path asset_quarantine_dir_;
  std::filesystem::path documents_dir_;
};

}  // namespace varnel::platform
