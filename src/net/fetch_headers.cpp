/*
 * Filters the headers a page asks for, then appends those the client decides. The two steps belong
 * in this order: completeRequestHeaders adds Content-Length, Accept-Encoding and Origin without
 * looking for existing ones, and relies on checkRequestHeaders having dropped the page's own.
 */
#include "net/fetch_headers.hpp"

#include "encoding/text.hpp"

#include <algorithm>
#include <array>

namespace launcher::net {
namespace {

constexpr std::array<std::string_view, 21> forbiddenNames{
    "Accept-Charset",
    "Accept-Encoding",
    "Access-Control-Request-Headers",
    "Access-Control-Request-Method",
    "Connection",
    "Content-Length",
    "Cookie",
    "Cookie2",
    "Date",
    "DNT",
    "Expect",
    "Host",
    "Keep-Alive",
    "Origin",
    "Referer",
    "Set-Cookie",
    "TE",
    "Trailer",
    "Transfer-Encoding",
    "Upgrade",
    "Via",
};

constexpr std::array<std::string_view, 3> methodOverrideNames{"X-HTTP-Method", "X-HTTP-Method-Override",
                                                              "X-Method-Override"};

// Reads the value as a comma-separated list, in which one forbidden method is enough: "GET, trace"
// passes over "GET", then matches " trace" once it is trimmed.
bool namesForbiddenMethod(std::string_view value) {
    while (true) {
        const auto comma = value.find(',');
        const std::string_view method = trimHeaderValue(value.substr(0, comma));
        if (encoding::equalsIgnoringAsciiCase(method, "CONNECT") ||
            encoding::equalsIgnoringAsciiCase(method, "TRACE") ||
            encoding::equalsIgnoringAsciiCase(method, "TRACK")) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        value.remove_prefix(comma + 1);
    }
}

} // namespace

bool isForbiddenRequestHeader(std::string_view name, std::string_view value) {
    const auto is = [name](std::string_view forbidden) {
        return encoding::equalsIgnoringAsciiCase(name, forbidden);
    };
    if (std::ranges::any_of(forbiddenNames, is)) {
        return true;
    }
    // These two are matched by prefix, so "Sec-Fetch-Mode" is forbidden without being listed.
    if (encoding::startsWithIgnoringAsciiCase(name, "Proxy-") ||
        encoding::startsWithIgnoringAsciiCase(name, "Sec-")) {
        return true;
    }
    // The override headers are judged by value: "X-HTTP-Method: PATCH" is kept, the same header
    // with "TRACE" is dropped.
    return std::ranges::any_of(methodOverrideNames, is) && namesForbiddenMethod(value);
}

std::expected<HeaderList, std::string> checkRequestHeaders(const HeaderList& headers) {
    HeaderList kept;
    for (const auto& [name, rawValue] : headers) {
        const std::string_view value = trimHeaderValue(rawValue);
        // Validity is checked before the forbidden names, so a forbidden header with a malformed
        // value refuses the whole request and is not just dropped.
        if (!isToken(name)) {
            return std::unexpected("invalid header name: " + name);
        }
        if (!isValidHeaderValue(value)) {
            return std::unexpected("invalid value for header " + name);
        }
        if (!isForbiddenRequestHeader(name, value)) {
            kept.emplace_back(name, std::string(value));
        }
    }
    return kept;
}

HeaderList completeRequestHeaders(HeaderList headers, const HeaderCompletion& completion) {
    // The comparison is case-sensitive and expects a method already in upper case.
    if ((completion.method == "POST" || completion.method == "PUT") && !completion.hasBody) {
        headers.emplace_back("Content-Length", "0");
    }
    // A range counts bytes of the encoded content, and a slice from the middle of a compressed
    // stream could not be decoded by itself.
    if (findHeader(headers, "Range")) {
        headers.emplace_back("Accept-Encoding", "identity");
    }
    if (!findHeader(headers, "User-Agent")) {
        headers.emplace_back("User-Agent", std::string(completion.userAgent));
    }
    headers.emplace_back("Origin", std::string(completion.origin));
    return headers;
}

} // namespace launcher::net
