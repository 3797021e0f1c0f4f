/*
 * Checks the compiled-in settings by running a fixed series of tests and reporting the first one
 * that fails as a readable message; an empty result means that all passed. Nothing is changed or
 * remembered, so the checks can run again at no risk. One host name rule serves both the
 * development address and the web host, so loosening it affects both.
 */
#include "config/config_validation.hpp"

#include <algorithm>
#include <cctype>
#include <ranges>

namespace launcher {

namespace {

bool isLabelChar(char c) {
    // The cast matters because `isalnum` is undefined for negative values, which a plain `char`
    // can hold for non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// Accepts "http(s)://host[:port]/path" as the development server address.
bool isValidDevUrl(std::string_view url) {
    std::string_view rest;
    if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else if (url.starts_with("https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    const auto slash = rest.find('/');
    // With no slash `find` returns npos and the whole rest is taken: "localhost:1420/app" and
    // "localhost:1420" both give host "localhost" and port "1420".
    const std::string_view authority = rest.substr(0, slash);
    const auto colon = authority.rfind(':');
    const std::string_view host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // The length and digit tests must come before `stoi`, which would throw on text or on a
        // number too large for an int. "65536" passes both and fails only the last comparison.
        if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(port)) > 65535) {
            return false;
        }
    }
    return isValidHostName(host);
}

} // namespace

bool isValidHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    // Splitting "a..b" or "a." yields an empty label, so doubled and trailing dots are refused.
    for (const auto part : std::views::split(host, '.')) {
        const std::string_view label(part.begin(), part.end());
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::ranges::all_of(label, isLabelChar)) {
            return false;
        }
    }
    return true;
}

std::expected<void, std::string> validateConfig(const LauncherConfig& config, std::string_view webHost) {
    if (config.windows.empty()) {
        return std::unexpected("no window is configured");
    }
    for (const WindowSpec& window : config.windows) {
        // `all_of` is true for an empty string, hence the separate emptiness test.
        if (window.label.empty() || !std::ranges::all_of(window.label, [](char c) {
                return isLabelChar(c) || c == '_' || c == '/' || c == ':';
            })) {
            return std::unexpected("invalid window label `" + window.label + "`");
        }
    }
    if (!isValidDevUrl(config.devUrl)) {
        return std::unexpected("invalid development URL `" + config.devUrl + "`");
    }
    if (!isValidHostName(webHost)) {
        return std::unexpected("invalid launcher web host `" + std::string(webHost) + "`");
    }
    if (config.defaultWindowIcon.size() != static_cast<std::size_t>(windowIconSize * windowIconSize * 4)) {
        return std::unexpected("the window icon is not 32 × 32 RGBA");
    }
    return {};
}

} // namespace launcher
