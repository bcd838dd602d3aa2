#pragma once

// New record identifiers, drawn on the library connection so that every area can make them.

#include <string>

#include "app/foundation/error.hpp"

namespace varnel::library {

namespace sqlite {
class Connection;
}

// A new identifier from 16 random bytes of the database engine's random source, as 32 lower-case
// hexadecimal characters. Runs on the caller's connection (normally inside its transaction).
Result<std::string> generate_id(sqlite::Connection& connection);

}  // namespace varnel::library
