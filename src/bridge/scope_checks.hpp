// The URL tests of the fetch and opener facilities, over the scope entries an admitted call carries.
#pragma once

#include "bridge/access.hpp"
#include "bridge/strict_url.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::bridge {

// Entries are {"url": pattern}, read as URL patterns (see url_pattern.hpp). The URL must parse
// strictly (see url.hpp); on success the normalised URL is returned, and that is the URL to request,
// so that the URL sent is the URL checked. Refusal: "url not allowed on the configured scope: URL".
std::expected<StrictUrl, std::string> checkFetchUrl(std::string_view url, const CallScopes& scopes);

// Entries are {"url": glob}, where "*" also spans "/", matched against the whole URL text. A call
// that names a program to open the URL with matches no entry. Refusal: "Not allowed to open url URL".
std::expected<void, std::string> checkOpenUrl(std::string_view url, std::optional<std::string_view> with,
                                              const CallScopes& scopes);

} // namespace launcher::bridge
