#pragma once

// The database side of the "varnel-asset" scheme: where the file of an asset lives.

#include <optional>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/platform/asset_protocol.hpp"

namespace varnel::library::sqlite {
class Connection;
}

namespace varnel::platform::asset_protocol {

// The live (not deleted) asset with this identifier, compared exactly as given. Its path is the
// ready file of a 'ready' asset, or the staged file of a 'staged' asset whose draft is still
// open (neither committed nor cancelled); any other asset has no path. A database failure is
// "database_error" (logged).
Result<std::optional<AssetLocation>> lookup_asset(library::sqlite::Connection& connection,
                                                  std::string_view id);

}  // namespace varnel::platform::asset_protocol
