// Percent-decoding of request paths into valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace launcher::assets {

// Replaces every "%" followed by two hexadecimal digits with that byte; any other "%" stays as
// it is. Byte sequences of the result that are not UTF-8 become U+FFFD, one for each maximal
// ill-formed subpart (as the Unicode standard and WHATWG Encoding recommend).
std::string percentDecodeLossy(std::string_view text);

} // namespace launcher::assets
