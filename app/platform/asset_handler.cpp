#include "app/platform/asset_handler.hpp"

#include "app/commands/app_context.hpp"
#include "app/commands/session_gate.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/asset_lookup.hpp"
#include "library/database/database.hpp"

namespace varnel::platform::asset_protocol {

Response asset_response(const app::AppContext& app, const Request& request) {
  auto lease = app.session().enter_current();
  if (!lease) return unavailable();
  const auto database = app.state<library::Database>();
  const auto paths = app.state<AppPaths>();
  if (!database || !paths) return unavailable();
  Response answer = respond(request, paths->root(), [&](std::string_view id) {
    return database->with_connection(
        [&](library::sqlite::Connection& connection) { return lookup_asset(connection, id); });
  });
  return finish_for_web_view(std::move(answer));
}

}  // namespace varnel::platform::asset_protocol
