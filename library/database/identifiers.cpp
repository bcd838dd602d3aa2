#include "library/database/identifiers.hpp"

#include "library/database/sqlite.hpp"

namespace varnel::library {

Result<std::string> generate_id(sqlite::Connection& connection) {
  auto id = VARNEL_TRY(connection.query_one<std::string>("SELECT lower(hex(randomblob(16)))"));
  if (!id) return fail(sqlite::database_error({0, "randomblob returned no row"}));
  return std::move(*id);
}

}  // namespace varnel::library
