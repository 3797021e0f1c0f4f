#include "bridge/url_pattern.hpp"

#include "encoding/text.hpp"

#include <algorithm>

namespace launcher::bridge {

namespace {

// Characters with a meaning in the full pattern syntax that this subset does not offer.
constexpr std::string_view unsupported = "(){}+\\";

// Whole-text match where '*' stands for any run of characters.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
    // On a mismatch the last '*' takes one more character and matching resumes behind it; earlier
    // stars need no retry. For "*ab" on "aab", the star first takes nothing and 'b' meets the
    // second 'a'; then it takes one 'a' and "ab" fits.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which may stand for nothing, can be left: "a*" matches
    // "a".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool validComponent(std::string_view text) {
    return std::ranges::none_of(text, [](char c) { return c <= 0x20 || c >= 0x7F; });
}

} // namespace

std::optional<UrlPattern> UrlPattern::parse(std::string_view text) {
    if (text.find_first_of(unsupported) != std::string_view::npos || !validComponent(text)) {
        return std::nullopt;
    }
    const std::size_t colon = text.find(':');
    // A pattern has to name its scheme; "*" is accepted as one, as in "*://host".
    if (colon == 0 || colon == std::string_view::npos) {
        return std::nullopt;
    }
    UrlPattern pattern;
    pattern.m_protocol = encoding::toAsciiLower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        // A '#' or '?' with nothing behind it leaves the default, so it matches any fragment or
        // query.
        if (hash + 1 < rest.size()) {
            pattern.m_hash = std::string(rest.substr(hash + 1));
        }
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        if (question + 1 < rest.size()) {
            pattern.m_search = std::string(rest.substr(question + 1));
        }
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            const std::string_view userinfo = authority.substr(0, at);
            const std::size_t userColon = userinfo.find(':');
            pattern.m_username = std::string(userinfo.substr(0, userColon));
            // With a user name alone the password stays "*" and matches any.
            if (userColon != std::string_view::npos) {
                pattern.m_password = std::string(userinfo.substr(userColon + 1));
            }
            authority.remove_prefix(at + 1);
        }
        // For an IPv6 host the search starts at the closing bracket, so "[::1]:8080" gives the
        // port "8080" and not a piece of the address.
        const std::size_t portColon =
            authority.starts_with('[') ? authority.find(':', authority.find(']')) : authority.find(':');
        pattern.m_hostname = encoding::toAsciiLower(authority.substr(0, portColon));
        if (pattern.m_hostname.empty()) {
            return std::nullopt;
        }
        pattern.m_port =
            portColon == std::string_view::npos ? "" : std::string(authority.substr(portColon + 1));
        if (!std::ranges::all_of(pattern.m_port, [](char c) { return (c >= '0' && c <= '9') || c == '*'; })) {
            return std::nullopt;
        }
        // The default port written out is the same as no port.
        if (const auto port = defaultPort(pattern.m_protocol);
            port && pattern.m_port == std::to_string(*port)) {
            pattern.m_port.clear();
        }
    }
    // A ':' in the path would start a named group.
    if (rest.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    if (!rest.empty() && rest != "/") {
        pattern.m_pathname = std::string(rest);
    }
    return pattern;
}

// The path has its dot segments resolved for special schemes, so "/api/../admin" is tested as
// "/admin". An absent port, query or fragment is compared as empty text.
bool UrlPattern::matches(const StrictUrl& url) const {
    const std::string port = url.port ? std::to_string(*url.port) : std::string();
    return wildcardMatch(m_protocol, url.scheme) && wildcardMatch(m_username, url.username) &&
           wildcardMatch(m_password, url.password) && wildcardMatch(m_hostname, url.host) &&
           wildcardMatch(m_port, port) && wildcardMatch(m_pathname, url.path) &&
           wildcardMatch(m_search, url.query.value_or("")) &&
           wildcardMatch(m_hash, url.fragment.value_or(""));
}

} // namespace launcher::bridge
