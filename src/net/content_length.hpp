#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace launcher::net {

// Reads a Content-Length header value: visible ASCII (tabs allowed) holding an unsigned decimal
// number that fits in 64 bits, with an optional leading "+". Anything else gives no length.
std::optional<std::uint64_t> parseContentLength(std::string_view value);

} // namespace launcher::net
