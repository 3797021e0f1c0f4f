// Recognising a file's format from its leading bytes.
#pragma once

#include <optional>
#include <string_view>

namespace launcher::assets {

// The media type that `bytes` announce by a signature, or nothing. HTML is recognised by the
// WHATWG MIME Sniffing patterns; the rest are binary signatures that no text file starts with.
std::optional<std::string_view> sniffContentType(std::string_view bytes);

} // namespace launcher::assets
