/*
 * Builds the list of origins a window may show and tests URLs against it by text comparison,
 * without decoding or changing case.
 */
#include "build_settings.hpp"
#include "shell/page_origins.hpp"
#include "shell/shell.hpp"

namespace launcher::shell {

namespace {

// "scheme://host[:port]" of an absolute URL.
std::string originOf(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::string(url);
    }
    const auto pathStart = url.find_first_of("/?#", schemeEnd + 3);
    return std::string(url.substr(0, pathStart));
}

} // namespace

std::vector<std::string> allowedPageOrigins(const LauncherConfig& config) {
    std::vector<std::string> origins{std::string(assetOrigin())};
    if constexpr (build::developmentBuild) {
        origins.push_back(originOf(config.devUrl));
    }
    return origins;
}

bool isOnAllowedOrigin(std::string_view url, const std::vector<std::string>& allowedOrigins) {
    for (const std::string& origin : allowedOrigins) {
        if (url.starts_with(origin) && (url.size() == origin.size() || url[origin.size()] == '/' ||
                                        url[origin.size()] == '?' || url[origin.size()] == '#')) {
            return true;
        }
    }
    return false;
}

} // namespace launcher::shell
