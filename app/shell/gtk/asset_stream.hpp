#pragma once

// A GInputStream over a managed file's open descriptor, so that the web view reads whole media
// files in bounded pieces instead of the shell loading them into memory.

#include <gio/gio.h>

#include "app/platform/asset_protocol.hpp"

namespace varnel::shell::gtk {

// Takes the stream; the returned GInputStream owns it.
GInputStream* new_asset_stream(platform::asset_protocol::FileStream stream);

}  // namespace varnel::shell::gtk
