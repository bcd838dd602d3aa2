#pragma once

// The library's logging facade: a level, a message and named fields. Nothing is written unless
// the embedding program installs a receiver; the application installs none, so these lines are
// dropped there. Fields never carry document content or secrets.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zembra::log {

enum class Level { Trace, Debug, Info, Warn, Error };

using Field = std::pair<std::string_view, std::string>;
using Receiver = std::function<void(Level, std::string_view message, const std::vector<Field>& fields)>;

// Installs (or with an empty function removes) the process-wide receiver.
void set_receiver(Receiver receiver);
// True when a receiver is installed: callers may skip building fields otherwise.
bool enabled();
void emit(Level level, std::string_view message, const std::vector<Field>& fields = {});

}  // namespace zembra::log
