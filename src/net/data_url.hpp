#pragma once

#include "net/http_request.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace launcher::net {

struct DataUrl {
    std::string mimeType;
    Bytes body;
};

// Decodes a data: URL as the Fetch standard's data: URL processor does: percent-decoding, and
// forgiving Base64 when the type ends in ";base64". A type left empty becomes
// "text/plain;charset=US-ASCII"; one that begins with ";" gets "text/plain" in front. The fragment
// is ignored.
std::expected<DataUrl, std::string> decodeDataUrl(std::string_view url);

} // namespace launcher::net
