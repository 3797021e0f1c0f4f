// The proxy settings of Windows' Internet settings in curl's terms. Plain text, so that it can be
// tested on its own.
#pragma once

#include "platform/environment.hpp"

#include <optional>
#include <string_view>

namespace launcher::platform {

// `proxies`: the proxy server list ("host:port", or "http=host:port;https=host:port;socks=host:port"),
// `bypass`: the exceptions ("*.corp.example;10.*;<local>"), for a request of `scheme`. The entry of
// the scheme wins, then one for every scheme, then a SOCKS server; none of them: no proxy.
// Exceptions curl cannot express ("<local>", a wildcard inside a name) are left out.
std::optional<ProxySetting> proxyFromInternetSettings(std::string_view proxies, std::string_view bypass,
                                                      std::string_view scheme);

} // namespace launcher::platform
