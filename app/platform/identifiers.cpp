#include "app/platform/identifiers.hpp"

#include "app/platform/runtime.hpp"
#include "library/database/sqlite.hpp"

namespace varnel::platform {


Result<std::string> generate_id(library::sqlite::Connection& connection) {
  auto id = VARNEL_TRY(connection.query_one<std::string>("SELECT lower(hex(randomblob(16)))"));
  if (!id) return fail(library::sqlite::database_error({0, "randomblob returned no row"}));
  return std::move(*id);
}

Result<std::int64_t> unix_time_millis() { return read_clock(now_utc_millis); }

}  // namespace varnel::platform
