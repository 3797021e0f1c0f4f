// Build-time Brotli compression of one file.
#pragma once

#include <string>
#include <string_view>

namespace launcher::embed {

// The densest standard stream (quality 11, 16 MiB window): the build pays once, every start
// reads less. No large-window extension, so any RFC 7932 decoder reads the result.
std::string brotliCompress(std::string_view plain);

} // namespace launcher::embed
