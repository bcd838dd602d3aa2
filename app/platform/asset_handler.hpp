#pragma once

// The "varnel-asset" handler as the shell registers it: admission through the library session
// gate, then the asset answer, never cached by the web view.

#include "app/platform/asset_protocol.hpp"

namespace varnel::app {
class AppContext;
}

namespace varnel::platform::asset_protocol {

// Takes a lease at the current generation and answers with `respond` over the published
// AppPaths and Database, the lease held while the database is queried and the file opened (a
// streamed body keeps reading the file it opened even if a restore replaces the library
// afterwards). Without a lease (a restore running, recovery required) or before start-up has
// published the database, the answer is 503 with "cache-control" "no-store" and no body; the
// reason is not told to the web view. Synchronous: runs on the thread the shell delivers on.
Response asset_response(const app::AppContext& app, const Request& request);

}  // namespace varnel::platform::asset_protocol
