// A strict parser for absolute URLs, enough to decide origins and scopes. Not to be confused with
// net/curl_url.hpp (libcurl's reading, for the client) and update/feed_url.hpp (lenient, as a
// browser reads a typed address, for the updater's settings and feeds).
//
// It accepts what a browser serialises (new URL(...).href) and refuses anything that parsers could
// read differently: whitespace, control and non-ASCII characters, backslashes, more than one "@",
// percent signs in the host, and http(s) URLs without "//".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::bridge {

struct StrictUrl {
    std::string scheme; // lower case, without ':'
    bool hasAuthority = false;
    std::string username;
    std::string password;
    std::string host;                    // lower case; an IPv6 address keeps its brackets
    std::optional<std::uint16_t> port;   // absent when not given or equal to the scheme's default
    std::string path;                    // "." and ".." segments resolved for http(s), ws(s), ftp, file
    std::optional<std::string> query;    // without '?'
    std::optional<std::string> fragment; // without '#'

    // "scheme://host[:port]"; empty for a URL without authority.
    std::string origin() const;
    std::string serialize() const;
};

std::optional<StrictUrl> parseStrictUrl(std::string_view text);

// 80 for http, 443 for https, ...; none for schemes without a default.
std::optional<std::uint16_t> defaultPort(std::string_view scheme);

// Schemes whose URLs always have an authority and a path beginning with "/".
bool isSpecialScheme(std::string_view scheme);

} // namespace launcher::bridge
