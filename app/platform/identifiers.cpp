#include "app/platform/identifiers.hpp"

#include "app/platform/runtime.hpp"
#include "library/database/sqlite.hpp"

namespace varnel::platform {


Result<std::string> generate_id(library::sqlite::Connection& connection) {
  auto statement = connection.prepare("SELECT lower(hex(randomblob(16)))");
  if (!statement) return fail(library::sqlite::database_error(statement.error()));
  auto row = statement->step();
  if (!row) return fail(library::sqlite::database_error(row.error()));
  if (!*row) return fail(library::sqlite::database_error({0, "randomblob returned no row"}));
  return library::sqlite::or_database_error(statement->text(0));
}

Result<std::int64_t> unix_time_millis() { return read_clock(now_utc_millis); }

}  // namespace varnel::platform
