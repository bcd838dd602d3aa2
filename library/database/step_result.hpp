#pragma once

#include <string>

#include "app/foundation/expected.hpp"

namespace varnel::library {

// The result of a step of the database core: a value, or a failure sentence that callers return
// unchanged up to whoever shows it (the start-up dialog, a restore or a sync flow).
template <class T>
using StepResult = Expected<T, std::string>;

}  // namespace varnel::library
