// URLs as libcurl reads them (its URL API): what the client sends and follows goes by these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher::net {

// The scheme of an absolute URL in lower case ("https" for "HTTPS://x"), or nothing when the text
// does not begin with a scheme and a colon.
std::optional<std::string> urlScheme(std::string_view url);

// Scheme, host and port (the default port filled in) of an http or https URL.
struct UrlOrigin {
    std::string scheme;
    std::string host;
    unsigned port = 0;

    bool operator==(const UrlOrigin&) const = default;
};

// The origin of an absolute http or https URL that libcurl can parse, or nothing.
std::optional<UrlOrigin> httpUrlOrigin(std::string_view url);

// Resolves a reference (such as a Location header) against an absolute base URL; the result is
// absolute. Nothing when either cannot be parsed.
std::optional<std::string> resolveUrl(std::string_view base, std::string_view reference);

} // namespace launcher::net
