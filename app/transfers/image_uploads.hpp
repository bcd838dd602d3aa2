#pragma once

// Browser image uploads: the interface sends an image as base64, whole or in chunks, under an
// operation identifier of its choosing, and the image becomes a staged import of purpose "image"
// whose id is that identifier. A retry with the same identity and bytes answers the first
// record; the same identity with other bytes, another name or size is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"
#include "app/platform/app_paths.hpp"
#include "app/transfers/kinds.hpp"
#include "library/database/database.hpp"

namespace varnel::transfers {

struct StageImageFileInput {
  std::string operation_id;
  std::string display_name;
  std::string data_base64;
};
constexpr auto json_record(json::Tag<StageImageFileInput>) {
  using R = StageImageFileInput;
  return json::record<R>("StageImageFileInput", json::required("operationId", &R::operation_id),
                         json::required("displayName", &R::display_name),
                         json::required("dataBase64", &R::data_base64));
}

struct StageImageFileChunkInput {
  std::string operation_id;
  std::string display_name;
  std::int64_t total_bytes = 0;
  std::int64_t offset = 0;
  std::string data_base64;
  bool final_chunk = false;
};
constexpr auto json_record(json::Tag<StageImageFileChunkInput>) {
  using R = StageImageFileChunkInput;
  return json::record<R>("StageImageFileChunkInput",
                         json::required("operationId", &R::operation_id),
                         json::required("displayName", &R::display_name),
                         json::required("totalBytes", &R::total_bytes),
                         json::required("offset", &R::offset),
                         json::required("dataBase64", &R::data_base64),
                         json::required("finalChunk", &R::final_chunk));
}

// A whole image.
Result<StagedExternalFileDto> stage_image(const library::Database& database,
                                          const platform::AppPaths& paths, const Clock& clock,
                                          const StageImageFileInput& input);
// One chunk: nothing while the upload is incomplete, the record once it is staged.
Result<std::optional<StagedExternalFileDto>> stage_image_chunk(
    const library::Database& database, const platform::AppPaths& paths, const Clock& clock,
    const StageImageFileChunkInput& input);
// Stages complete image bytes (the identity and name are checked again).
Result<StagedExternalFileDto> stage_image_bytes(const library::Database& database,
                                                const platform::AppPaths& paths,
                                                const Clock& clock, std::string_view operation_id,
                                                std::string_view display_name,
                                                std::string_view bytes);

// The trimmed name of an uploaded image; "The image filename is invalid." otherwise.
Result<std::string> validate_image_name(std::string_view name);

}  // namespace varnel::transfers
