#include "bridge/strict_url.hpp"

#include "encoding/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace launcher::bridge {

namespace {

// Lookups compare exactly, so callers must pass the scheme in lower case. "file" has no port and
// is added by isSpecialScheme.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 5> defaultPorts = {{
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
    {"ftp", 21},
}};

// Printable ASCII other than space and backslash.
bool isAllowedChar(char c) {
    // Bytes from 0x80 up fail one of the two bounds whether `char` is signed or not.
    return c > 0x20 && c < 0x7F && c != '\\';
}

// '%' is not in the set, so an encoded host such as "ex%61mple" is refused rather than decoded by
// one reader and not by another.
bool isHostChar(char c) {
    return encoding::isAsciiLetter(c) || encoding::isAsciiDigit(c) || c == '-' || c == '.' || c == '_';
}

bool isIpv6Literal(std::string_view inner) {
    // The two searches agree when "::" occurs once or not at all, so "1::2::3" and ":::" fail.
    return !inner.empty() && inner.find("::") == inner.rfind("::") &&
           std::ranges::all_of(inner, [](char c) { return encoding::isHexDigit(c) || c == ':' || c == '.'; });
}

std::optional<std::uint16_t> parsePort(std::string_view digits) {
    // Five digits at most fit in `unsigned`, so the conversion below cannot overflow and its
    // result needs no check. "65535" passes, "65536" fails and "00080" is 80.
    if (digits.empty() || digits.size() > 5 || !std::ranges::all_of(digits, encoding::isAsciiDigit)) {
        return std::nullopt;
    }
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool isDotSegment(std::string_view segment) {
    return segment == "." || encoding::toAsciiLower(segment) == "%2e";
}

// Browsers read %2e as a dot here, so all four spellings must step up; one kept as plain text
// could still be resolved after the scope was checked.
bool isDoubleDotSegment(std::string_view segment) {
    const std::string lower = encoding::toAsciiLower(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Resolves "." and ".." segments the way browsers and curl do, so that "/a/../b" is "/b".
std::string normalizePath(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 1; // path begins with '/'
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        const bool last = slash == std::string_view::npos;
        if (isDoubleDotSegment(segment)) {
            // At the root there is nothing to remove and ".." is dropped: "/../a" becomes "/a".
            if (!segments.empty()) {
                segments.pop_back();
            }
            // A closing dot segment names a folder, so an empty segment keeps the final slash:
            // "/a/b/.." leaves "a" and "", which gives "/a/".
            if (last) {
                segments.emplace_back();
            }
        } else if (isDotSegment(segment)) {
            if (last) {
                segments.emplace_back();
            }
        } else {
            // Empty segments are kept, so "/a//b" stays as it is and "/" is one empty segment.
            segments.push_back(segment);
        }
        if (last) {
            break;
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string_view segment : segments) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

// Fills user name, password, host and port of `url`, whose scheme must already be set. After false
// some fields may be filled, so the caller has to discard `url`.
bool parseAuthority(std::string_view authority, StrictUrl& url) {
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        if (authority.find('@', at + 1) != std::string_view::npos) {
            return false;
        }
        const std::string_view userinfo = authority.substr(0, at);
        // Only the first ':' separates, so "u:a:b" gives the password "a:b".
        const std::size_t colon = userinfo.find(':');
        url.username = std::string(userinfo.substr(0, colon));
        if (colon != std::string_view::npos) {
            url.password = std::string(userinfo.substr(colon + 1));
        }
        authority.remove_prefix(at + 1);
    }

    std::string_view host;
    std::string_view rest;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || !isIpv6Literal(authority.substr(1, close - 1))) {
            return false;
        }
        // The brackets stay with the host and set its colons apart from the port's: "[::1]:8080"
        // splits into "[::1]" and ":8080".
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
        // An empty host passes here; parseStrictUrl decides which schemes may have one.
        if (!std::ranges::all_of(host, isHostChar)) {
            return false;
        }
    }
    if (!rest.empty()) {
        if (rest.front() != ':') {
            return false;
        }
        rest.remove_prefix(1);
        // A ':' with nothing after it counts as no port.
        if (!rest.empty()) {
            const auto port = parsePort(rest);
            if (!port) {
                return false;
            }
            url.port = port;
        }
    }
    url.host = encoding::toAsciiLower(host);
    if (url.port && url.port == defaultPort(url.scheme)) {
        url.port.reset();
    }
    return true;
}

} // namespace

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
    for (const auto& [name, port] : defaultPorts) {
        if (name == scheme) {
            return port;
        }
    }
    return std::nullopt;
}

bool isSpecialScheme(std::string_view scheme) {
    return defaultPort(scheme).has_value() || scheme == "file";
}

std::optional<StrictUrl> parseStrictUrl(std::string_view text) {
    // The letter test on the first character also rules out an empty scheme.
    if (text.empty() || !std::ranges::all_of(text, isAllowedChar) || !encoding::isAsciiLetter(text.front())) {
        return std::nullopt;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !std::ranges::all_of(text.substr(0, colon), [](char c) {
            return encoding::isAsciiLetter(c) || encoding::isAsciiDigit(c) || c == '+' || c == '-' ||
                   c == '.';
        })) {
        return std::nullopt;
    }
    StrictUrl url;
    url.scheme = encoding::toAsciiLower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // Fragment, then query, split off first: neither may hide an authority or a path.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    const bool special = isSpecialScheme(url.scheme);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view authority = rest.substr(0, slash);
        if (!parseAuthority(authority, url)) {
            return std::nullopt;
        }
        if (url.host.empty() && url.scheme != "file" && special) {
            return std::nullopt;
        }
        url.hasAuthority = true;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    } else if (special) {
        return std::nullopt;
    }

    if (special || (url.hasAuthority && rest.starts_with('/'))) {
        url.path = normalizePath(rest.empty() ? "/" : rest);
    } else {
        url.path = std::string(rest);
    }
    return url;
}

// User name and password are left out, so they do not affect an origin comparison.
std::string StrictUrl::origin() const {
    if (!hasAuthority) {
        return {};
    }
    std::string out = scheme + "://" + host;
    if (port) {
        out += ':' + std::to_string(*port);
    }
    return out;
}

// Query and fragment are tested for presence, not content, so an empty query still writes its '?'.
// An empty password loses its ':', and "u:@h" comes back as "u@h".
std::string StrictUrl::serialize() const {
    std::string out = scheme + ':';
    if (hasAuthority) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) {
                out += ':' + password;
            }
            out += '@';
        }
        out += host;
        if (port) {
            out += ':' + std::to_string(*port);
        }
    }
    out += path;
    if (query) {
        out += '?' + *query;
    }
    if (fragment) {
        out += '#' + *fragment;
    }
    return out;
}

} // namespace launcher::bridge
