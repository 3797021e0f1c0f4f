#pragma once

#include "net/http_header.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace launcher::net {

// A forbidden request header of the Fetch standard: one the page may not set, because the client
// decides it (Host, Content-Length, Cookie, Origin, ...).
bool isForbiddenRequestHeader(std::string_view name, std::string_view value);

// Checks the page's headers: values are trimmed, an invalid name or value refuses the request,
// forbidden headers are dropped, the rest are kept in order.
std::expected<HeaderList, std::string> checkRequestHeaders(const HeaderList& headers);

struct HeaderCompletion {
    std::string_view method;
    bool hasBody = false;
    std::string_view origin;
    std::string_view userAgent;
};

// Adds what the client always decides: Content-Length 0 for a POST or PUT without a body,
// Accept-Encoding identity next to a Range header, the User-Agent unless one is given, and Origin.
HeaderList completeRequestHeaders(HeaderList headers, const HeaderCompletion& completion);

} // namespace launcher::net
