// Percent-encoding (RFC 3986): "%" and two hexadecimal digits stand for one byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace launcher::encoding {

// The bytes percent-encoding leaves as they are. Every set escapes the control characters, DEL and
// every byte past ASCII; they differ only in printable ASCII.
enum class Unescaped : std::uint8_t {
    // RFC 3986's unreserved characters (letters, digits, "-", ".", "_", "~") and "/": a file path
    // made into a file: URI.
    UnreservedAndSlash,
    // Printable ASCII, the space included, except "+": a version put into a feed address, whose
    // build metadata must not read as a space in a query.
    PrintableExceptPlus,
    // What a browser leaves standing in a URL's path (and its user information): printable ASCII
    // except the space, '"', "<", ">", "`", "{" and "}". "?" and "#" are not escaped: a URL reader
    // splits them off first.
    UrlPath,
    // In a URL's query: printable ASCII except the space, '"', "<", ">" and "'".
    UrlQuery,
    // In a URL's fragment: printable ASCII except the space, '"', "<", ">" and "`".
    UrlFragment,
};

// Every byte outside `unescaped` becomes "%" and two upper-case hexadecimal digits.
std::string percentEncode(std::string_view text, Unescaped unescaped);

// Replaces every "%" followed by two hexadecimal digits with that byte; any other "%" stays as it
// is. The result is bytes, not necessarily UTF-8.
std::string percentDecode(std::string_view text);

} // namespace launcher::encoding
