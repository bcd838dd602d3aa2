#include "app/transfers/incoming_shares.hpp"

#include "app/foundation/entity_id.hpp"

namespace varnel::transfers {

Result<void> validate_incoming_token(std::string_view token) {
  const bool valid = token.size() == 32 &&
                     token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (!valid) return fail("invalid_incoming_share", "The incoming Android share identity is invalid.");
  return {};
}

Result<StagedExternalFileDto> stage_incoming_share(const StageIncomingShareInput& input) {
  VARNEL_TRY(validate_incoming_token(input.token));
  VARNEL_TRY(validate_entity_id(input.operation_id, "incoming share import"));
  return fail("incoming_share_unavailable",
              "Incoming system shares are available only in the Android application.");
}

Result<void> dismiss_incoming_share(const IncomingShareInput& input) {
  return validate_incoming_token(input.token);
}

}  // namespace varnel::transfers
