#pragma once

// The content type of an interface file: ".svg" by name; otherwise the file's own signature
// where it has one (fonts, images, MP3 audio), else the extension.

#include <string>
#include <string_view>

namespace varnel::shell::interface_files {

std::string content_type_for(std::string_view key, std::string_view bytes);

}  // namespace varnel::shell::interface_files
