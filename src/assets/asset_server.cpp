#include "assets/asset_server.hpp"

#include "assets/asset_lookup.hpp"
#include "encoding/text.hpp"

namespace launcher::assets {
namespace {

// "tarvel://localhost/" and "tarvel://localhost" name the same origin.
std::string_view withoutTrailingSlash(std::string_view origin) {
    while (origin.ends_with('/')) {
        origin.remove_suffix(1);
    }
    return origin;
}

} // namespace

std::string_view assetRequestPath(std::string_view url, std::string_view assetOrigin) {
    url = url.substr(0, url.find_first_of("?#"));
    assetOrigin = withoutTrailingSlash(assetOrigin);
    // Scheme and host are case-insensitive; a URL the web view hands over is already lower case.
    if (encoding::startsWithIgnoringAsciiCase(url, assetOrigin)) {
        const std::string_view rest = url.substr(assetOrigin.size());
        if (rest.empty() || rest.front() == '/') {
            return rest;
        }
    }
    // Not below the origin as given (another host of the same scheme, say): take the URL's own
    // path, so that the answer never depends on the host text.
    const std::size_t schemeEnd = url.find("://");
    const std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    const std::size_t pathStart = url.find('/', authorityStart);
    return pathStart == std::string_view::npos ? std::string_view{} : url.substr(pathStart);
}

AssetResponse serveAsset(const AssetSource& source, std::string_view url, std::string_view assetOrigin) {
    assetOrigin = withoutTrailingSlash(assetOrigin);
    auto found = lookupAsset(source, assetRequestPath(url, assetOrigin));
    if (!found) {
        return AssetResponse{
            .status = 500,
            .headers = {{"Content-Type", "text/plain"},
                        {"Access-Control-Allow-Origin", std::string{assetOrigin}}},
            .body = "asset not found: " + found.error().path,
        };
    }
    return AssetResponse{
        .status = 200,
        .headers = {{"Access-Control-Allow-Origin", std::string{assetOrigin}},
                    {"Content-Type", std::string{found->contentType}}},
        .body = std::move(found->bytes),
    };
}

} // namespace launcher::assets
