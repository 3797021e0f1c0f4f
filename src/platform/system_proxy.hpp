// The proxy the user chose for the whole system, for an HTTP client that does not read it itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher::platform {

// In curl's terms.
struct ProxySetting {
    std::string proxy;   // "host:port", or "socks4://host:port"
    std::string noProxy; // comma-separated host names and suffixes that go direct; may be empty
};

// For a request of `scheme` ("http" or "https").
// Windows: the fixed proxy of the user's Internet settings (what the web view and the browsers
// use), when one is switched on; automatic configuration (WPAD, a PAC script) is not followed.
// Linux: none, since curl reads the proxy variables (https_proxy, no_proxy) that desktops set.
std::optional<ProxySetting> systemProxyFor(std::string_view scheme);

} // namespace launcher::platform
