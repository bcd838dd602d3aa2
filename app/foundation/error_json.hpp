#pragma once

// The wire form of CommandError: {"code": ..., "message": ...}, keys in that order.

#include "app/foundation/error.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel {

constexpr auto json_record(json::Tag<CommandError>) {
  using R = CommandError;
  return json::record<R>("CommandError", json::required("code", &R::code), json::required("message", &R::message));
}

}  // namespace varnel
