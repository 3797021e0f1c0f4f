#include "update/feed_url.hpp"

#include "encoding/percent.hpp"
#include "encoding/text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace launcher::update {

namespace {

// For these schemes a backslash counts as a slash, the slashes before the host may vary in number,
// and the path is at least "/".
constexpr std::array<std::string_view, 6> specialSchemes = {"http", "https", "ws", "wss", "ftp", "file"};

bool isForbiddenHostChar(char c) {
    constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
    // The cast keeps non-ASCII bytes, negative where char is signed, from counting as control
    // characters. Since "%" is refused, so is a percent-encoded host.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || forbidden.find(c) != std::string_view::npos;
}

std::expected<std::string, std::string> normaliseHost(std::string_view host) {
    if (host.empty()) {
        return std::unexpected("empty host");
    }
    if (host.front() == '[') {
        // The size test refuses "[]"; between the brackets only hex digits, colons and dots may
        // stand, as in "[::1]".
        const bool valid = host.size() > 2 && host.back() == ']' &&
                           std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                               return encoding::isHexDigit(c) || c == ':' || c == '.';
                           });
        if (!valid) {
            return std::unexpected("invalid IPv6 address");
        }
    } else if (std::any_of(host.begin(), host.end(), isForbiddenHostChar)) {
        return std::unexpected("invalid domain character");
    }
    return encoding::toAsciiLower(host);
}

std::expected<void, std::string> checkPort(std::string_view port) {
    if (port.empty()) {
        return {};
    }
    // The order matters: at most five digits reach std::stoul, so it can neither throw nor
    // overflow. 65535 passes and 65536 does not.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), encoding::isAsciiDigit) ||
        std::stoul(std::string(port)) > 65535) {
        return std::unexpected("invalid port number");
    }
    return {};
}

// Splits "path?query#fragment" and appends each part encoded for its place.
void appendTail(std::string& out, std::string_view tail) {
    std::string_view fragment;
    bool hasFragment = false;
    // The fragment is cut off first, so a "?" after "#" stays in it: "a?b#c?d" gives the path "a",
    // the query "b" and the fragment "c?d". The flags keep a bare "?" or "#" whose part is empty.
    if (const std::size_t hash = tail.find('#'); hash != std::string_view::npos) {
        fragment = tail.substr(hash + 1);
        hasFragment = true;
        tail = tail.substr(0, hash);
    }
    std::string_view query;
    bool hasQuery = false;
    if (const std::size_t mark = tail.find('?'); mark != std::string_view::npos) {
        query = tail.substr(mark + 1);
        hasQuery = true;
        tail = tail.substr(0, mark);
    }
    out += encoding::percentEncode(tail, encoding::Unescaped::UrlPath);
    if (hasQuery) {
        out += '?';
        out += encoding::percentEncode(query, encoding::Unescaped::UrlQuery);
    }
    if (hasFragment) {
        out += '#';
        out += encoding::percentEncode(fragment, encoding::Unescaped::UrlFragment);
    }
}

} // namespace

std::expected<FeedUrl, std::string> parseFeedUrl(std::string_view raw) {
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!raw.empty() && isBlank(raw.front())) {
        raw.remove_prefix(1);
    }
    while (!raw.empty() && isBlank(raw.back())) {
        raw.remove_suffix(1);
    }
    std::string input;
    std::copy_if(raw.begin(), raw.end(), std::back_inserter(input),
                 [](char c) { return c != '\t' && c != '\n' && c != '\r'; });

    const std::size_t colon = input.find(':');
    if (colon == std::string::npos || colon == 0 || !encoding::isAsciiLetter(input.front()) ||
        !std::all_of(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return encoding::isAsciiLetter(c) || encoding::isAsciiDigit(c) || c == '+' || c == '-' ||
                   c == '.';
        })) {
        return std::unexpected("relative URL without a base");
    }
    FeedUrl url;
    url.scheme = encoding::toAsciiLower(std::string_view(input).substr(0, colon));
    std::string_view rest = std::string_view(input).substr(colon + 1);

    const bool special =
        std::find(specialSchemes.begin(), specialSchemes.end(), url.scheme) != specialSchemes.end();
    if (!special && !rest.starts_with("//")) {
        url.text = url.scheme + ":";
        appendTail(url.text, rest);
        return url;
    }
    while (!rest.empty() && (rest.front() == '/' || (special && rest.front() == '\\'))) {
        rest.remove_prefix(1);
    }
    const std::size_t authorityEnd = std::min(rest.find_first_of(special ? "/\\?#" : "/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view tail = rest.substr(authorityEnd);

    std::string_view userInfo;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        userInfo = authority.substr(0, at + 1);
        authority = authority.substr(at + 1);
    }
    std::string_view port;
    const std::size_t bracket = authority.rfind(']');
    const std::size_t portColon = authority.rfind(':');
    // A file URL has no port: its colon is a host character, and refused as one.
    if (url.scheme != "file" && portColon != std::string_view::npos &&
        (bracket == std::string_view::npos || portColon > bracket)) {
        port = authority.substr(portColon + 1);
        authority = authority.substr(0, portColon);
    }
    if (url.scheme == "file" && authority.empty()) {
        url.host.clear();
    } else {
        auto host = normaliseHost(authority);
        if (!host) {
            return std::unexpected(host.error());
        }
        url.host = std::move(*host);
    }
    if (auto portCheck = checkPort(port); !portCheck) {
        return std::unexpected(portCheck.error());
    }

    url.text = url.scheme + "://";
    url.text += encoding::percentEncode(userInfo, encoding::Unescaped::UrlPath);
    url.text += url.host;
    if (!port.empty()) {
        url.text += ':';
        url.text += port;
    }
    std::string path(tail);
    if (special) {
        std::replace(path.begin(),
                     path.begin() +
                         static_cast<std::ptrdiff_t>(std::min(path.find_first_of("?#"), path.size())),
                     '\\', '/');
        if (path.empty() || path.front() != '/') {
            path.insert(path.begin(), '/');
        }
    }
    appendTail(url.text, path);
    return url;
}

std::expected<std::string, UpdaterError> buildFeedAddress(std::string_view endpoint,
                                                          const FeedValues& values) {
    auto normalised = parseFeedUrl(endpoint);
    if (!normalised) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Url, normalised.error()});
    }
    std::string address = std::move(normalised->text);
    const std::string version =
        encoding::percentEncode(values.currentVersion, encoding::Unescaped::PrintableExceptPlus);
    const std::array<std::pair<std::string_view, std::string_view>, 4> names = {{
        {"current_version", version},
        {"target", values.target},
        {"arch", values.arch},
        {"bundle_type", values.bundleType},
    }};
    for (const auto& [name, value] : names) {
        encoding::replaceAll(address, "%7B%7B" + std::string(name) + "%7D%7D", value);
    }
    for (const auto& [name, value] : names) {
        encoding::replaceAll(address, "{{" + std::string(name) + "}}", value);
    }
    auto url = parseFeedUrl(address);
    if (!url) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Url, url.error()});
    }
    return std::move(url->text);
}

} // namespace launcher::update
