#include "app/platform/app_paths.hpp"

#include <cstdio>

#include "app/platform/identifiers.hpp"

namespace varnel::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxExtensionLength = 16;
constexpr std::string_view kFallbackExtension = "bin";

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

Result<void> checked_extension(std::string_view extension) {
  if (AppPaths::is_plain_extension(extension)) return {};
  return fail("invalid_file_extension", "The file extension is invalid.");
}

}  // namespace

Expected<AppPaths, std::error_code> AppPaths::create(const fs::path& root) {
  AppPaths paths;
  paths.root_ = root;
  paths.database_file_ = root / "library.sqlite3";
  paths.images_dir_ = root / "assets" / "images";
  paths.asset_staging_dir_ = root / "assets" / "staging";
  paths.asset_quarantine_dir_ = root / "assets" / "quarantine";
  paths.documents_dir_ = root / "documents";

  const fs::path folders[] = {
      paths.images_dir_,
      paths.asset_staging_dir_,
      paths.asset_quarantine_dir_,
      paths.documents_dir_,
      paths.documents_dir_ / "staging",
      root / "transfers" / "imports",
      root / "transfers" / "exports",
  };
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return unexpected(ec);
  }
  return paths;
}

bool AppPaths::is_plain_extension(std::string_view extension) {
  if (extension.empty() || extension.size() > kMaxExtensionLength) return false;
  for (char c : extension) {
    if (!is_ascii_alnum(c)) return false;
  }
  return true;
}

std::string AppPaths::file_extension_or_bin(std::string_view extension) {
  return std::string(is_plain_extension(extension) ? extension : kFallbackExtension);
}

Result<std::string> AppPaths::image_relative_path(std::string_view asset_id,
                                                  std::string_view extension) {
  VARNEL_TRY(validate_entity_id(asset_id, "asset"));
  VARNEL_TRY(checked_extension(extension));
  return "assets/images/" + std::string(asset_id) + "." + std::string(extension);
}

Result<std::string> AppPaths::staged_asset_relative_path(std::string_view draft_id,
                                                         std::string_view asset_id,
                                                         std::string_view extension) {
  VARNEL_TRY(validate_entity_id(draft_id, "draft"));
  VARNEL_TRY(validate_entity_id(asset_id, "asset"));
  VARNEL_TRY(checked_extension(extension));
  return "assets/staging/" + std::string(draft_id) + "-" + std::string(asset_id) + "." +
         std::string(extension) + ".stage";
}

Result<std::string> AppPaths::document_page_relative_path(std::string_view document_id,
                                                          std::uint64_t page) {
  VARNEL_TRY(validate_entity_id(document_id, "document"));
  char number[32];
  std::snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(page));
  return "documents/" + std::string(document_id) + "/pages/page-" + number + ".png";
}

Result<std::string> AppPaths::staged_import_relative_path(std::string_view import_id,
                                                          std::string_view extension) {
  VARNEL_TRY(validate_entity_id(import_id, "import"));
  return "transfers/imports/" + std::string(import_id) + "." + file_extension_or_bin(extension);
}

Result<std::string> AppPaths::prepared_export_relative_path(std::string_view export_id,
                                                            std::string_view extension) {
  VARNEL_TRY(validate_entity_id(export_id, "export"));
  return "transfers/exports/" + std::string(export_id) + "." + file_extension_or_bin(extension);
}

Result<std::string> AppPaths::document_source_relative_path_with_extension(
    std::string_view document_id, std::string_view extension) {
  VARNEL_TRY(validate_entity_id(document_id, "document"));
  return "documents/" + std::string(document_id) + "/source." + file_extension_or_bin(extension);
}

Result<std::string> AppPaths::staged_document_relative_path_with_extension(
    std::string_view staging_id, std::string_view extension) {
  VARNEL_TRY(validate_entity_id(staging_id, "staging"));
  return "documents/staging/" + std::string(staging_id) + "." + file_extension_or_bin(extension) +
         ".stage";
}

}  // namespace varnel::platform
