// Which URLs a window may show, for the backends' navigation guards and bridges.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher::shell {

// Whether `url` lies on one of `allowedOrigins` (each "scheme://host[:port]"): the origin itself,
// or followed by "/", "?" or "#".
bool isOnAllowedOrigin(std::string_view url, const std::vector<std::string>& allowedOrigins);

} // namespace launcher::shell
