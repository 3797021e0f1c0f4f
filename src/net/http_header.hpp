// Header text without a client: names, values and the Content-Length reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher::net {

// Request and response headers in order, names as written, duplicates kept.
using Header = std::pair<std::string, std::string>;
using HeaderList = std::vector<Header>;

// A token (RFC 9110): header names and methods.
bool isToken(std::string_view text);

// A header value that cannot break the request apart: no NUL, CR or LF, and no leading or trailing
// blanks (callers trim first).
bool isValidHeaderValue(std::string_view value);

// Removes leading and trailing spaces, tabs, CRs and LFs, as the Fetch standard normalises values.
std::string_view trimHeaderValue(std::string_view value);

// The first value of a header, by name in any case.
std::optional<std::string_view> findHeader(const HeaderList& headers, std::string_view name);

// Reads a Content-Length header value: visible ASCII (tabs allowed) holding an unsigned decimal
// number that fits in 64 bits, with an optional leading "+". Anything else gives no length.
std::optional<std::uint64_t> parseContentLength(std::string_view value);

} // namespace launcher::net
