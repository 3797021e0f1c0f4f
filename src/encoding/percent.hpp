// Percent-decoding (RFC 3986): "%" and two hexadecimal digits stand for one byte.
#pragma once

#include <string>
#include <string_view>

namespace launcher::encoding {

// Replaces every "%" followed by two hexadecimal digits with that byte; any other "%" stays as it
// is. The result is bytes, not necessarily UTF-8.
std::string percentDecode(std::string_view text);

} // namespace launcher::encoding
