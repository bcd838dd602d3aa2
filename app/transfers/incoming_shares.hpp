#pragma once

// Files other applications share to this one. The desktop build has no such facility: it keeps
// the commands and their arguments, checks the arguments, refuses staging, accepts dismissing
// without effect and lists nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"
#include "app/transfers/kinds.hpp"

namespace varnel::transfers {

struct IncomingShareInput {
  std::string token;
};
constexpr auto json_record(json::Tag<IncomingShareInput>) {
  return json::record<IncomingShareInput>("IncomingShareInput",
                                          json::required("token", &IncomingShareInput::token));
}

struct StageIncomingShareInput {
  std::string token;
  std::string operation_id;
};
constexpr auto json_record(json::Tag<StageIncomingShareInput>) {
  using R = StageIncomingShareInput;
  return json::record<R>("StageIncomingShareInput", json::required("token", &R::token),
                         json::required("operationId", &R::operation_id));
}

struct IncomingShareSummaryDto {
  std::string token;
  std::string display_name;
  std::optional<std::string> reported_media_type;
  std::uint64_t byte_size = 0;
};
constexpr auto json_record(json::Tag<IncomingShareSummaryDto>) {
  using R = IncomingShareSummaryDto;
  return json::record<R>("IncomingShareSummaryDto", json::required("token", &R::token),
                         json::required("displayName", &R::display_name),
                         json::optional("reportedMediaType", &R::reported_media_type),
                         json::required("byteSize", &R::byte_size));
}

// 32 characters of 0-9 and a-f (lower case only): "invalid_incoming_share" otherwise.
Result<void> validate_incoming_token(std::string_view token);
// Always refused on the desktop, after the token and the operation identifier are checked.
Result<StagedExternalFileDto> stage_incoming_share(const StageIncomingShareInput& input);
Result<void> dismiss_incoming_share(const IncomingShareInput& input);

}  // namespace varnel::transfers
