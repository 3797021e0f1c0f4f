/*
 * Turns a request path into a prepared path, derives candidate store keys from it and returns the
 * first one the source can read.
 */
#include "assets/asset_lookup.hpp"

#include "assets/content_type.hpp"
#include "encoding/percent.hpp"
#include "encoding/utf8.hpp"

#include <algorithm>
#include <array>

namespace launcher::assets {

std::string prepareAssetPath(std::string_view requestPath) {
    // The slash is removed before decoding, so an encoded one at the end stays: "/a%2F" becomes
    // "a/", while "/a/" becomes "a".
    if (requestPath.ends_with('/')) {
        requestPath.remove_suffix(1);
    }
    // Bytes that are not UTF-8 become U+FFFD, one for each maximal ill-formed subpart, as in a
    // browser's URL decoding.
    std::string path = encoding::repairUtf8(encoding::percentDecode(requestPath),
                                            encoding::InvalidUtf8::EachSubpartReplaced);
    if (path.empty()) {
        return "index.html";
    }
    // The first character, whatever its length, stands for the leading slash.
    path.erase(0, encoding::readUtf8(path, 0).length);
    return path;
}

// For example, "a//./b\c" becomes "/a/b/c", and an empty path or "." becomes "/".
std::string assetKeyFor(std::string_view path) {
    std::string key;
    key.reserve(path.size() + 1);
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further separator the search gives npos, which min turns into the path's
        // length; start then moves past the end and the loop stops.
        const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
        }
        start = end + 1;
    }
    return key.empty() ? std::string{"/"} : key;
}

std::expected<FoundAsset, AssetNotFound> lookupAsset(const AssetSource& source,
                                                     std::string_view requestPath) {
    std::string path = prepareAssetPath(requestPath);
    // For "about" the keys are "/about", "/about.html", "/about/index.html" and finally the
    // document.
    const std::array candidates{
        assetKeyFor(path),
        assetKeyFor(path + ".html"),
        assetKeyFor(path + "/index.html"),
        std::string{documentKey},
    };
    for (const std::string& key : candidates) {
        if (auto bytes = source.read(key)) {
            // The type must be worked out before path and bytes are moved into the result.
            const std::string_view type = assetContentType(path, *bytes);
            return FoundAsset{std::move(path), std::move(*bytes), type};
        }
    }
    return std::unexpected(AssetNotFound{std::move(path)});
}

} // namespace launcher::assets
