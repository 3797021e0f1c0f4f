#include "net/curl_url.hpp"

#include "encoding/text.hpp"
#include "net/curl_global.hpp"

#include <algorithm>
#include <charconv>
#include <curl/curl.h>
#include <memory>

namespace launcher::net {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Strings from curl_url_get belong to the caller and must go back through curl_free, not delete.
struct PartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using Part = std::unique_ptr<char, PartDeleter>;

// Gives null when the part is absent or cannot be read, so callers need just one test.
Part getPart(CURLU* url, CURLUPart which, unsigned flags) {
    char* part = nullptr;
    if (curl_url_get(url, which, &part, flags) != CURLUE_OK) {
        return nullptr;
    }
    return Part(part);
}

// The page's fetches may be read before the HTTP client's thread has set libcurl up.
UrlHandle newUrl() {
    return UrlHandle(initialiseCurl() ? curl_url() : nullptr);
}

} // namespace

std::optional<std::string> urlScheme(std::string_view url) {
    // The first colon ends the scheme. "localhost:80" therefore has the scheme "localhost", and
    // ":x" or "1a:x" has none.
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !encoding::isAsciiLetter(url.front())) {
        return std::nullopt;
    }
    const std::string_view scheme = url.substr(0, colon);
    const bool allowed = std::ranges::all_of(scheme, [](char c) {
        return encoding::isAsciiLetter(c) || encoding::isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
    if (!allowed) {
        return std::nullopt;
    }
    return encoding::toAsciiLower(scheme);
}

std::optional<UrlOrigin> httpUrlOrigin(std::string_view url) {
    const auto scheme = urlScheme(url);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        return std::nullopt;
    }
    const UrlHandle handle = newUrl();
    const std::string text(url);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const Part host = getPart(handle.get(), CURLUPART_HOST, 0);
    const Part port = getPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || !port || *host.get() == '\0') {
        return std::nullopt;
    }
    UrlOrigin origin{*scheme, host.get(), 0};
    const std::string_view portText(port.get());
    if (std::from_chars(portText.data(), portText.data() + portText.size(), origin.port).ec != std::errc{}) {
        return std::nullopt;
    }
    return origin;
}

std::optional<std::string> resolveUrl(std::string_view base, std::string_view reference) {
    const UrlHandle handle = newUrl();
    const std::string baseText(base);
    const std::string referenceText(reference);
    constexpr unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, baseText.c_str(), flags) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, referenceText.c_str(), flags) != CURLUE_OK) {
        return std::nullopt;
    }
    const Part resolved = getPart(handle.get(), CURLUPART_URL, 0);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

} // namespace launcher::net
