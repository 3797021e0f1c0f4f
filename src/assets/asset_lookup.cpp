#include "assets/asset_lookup.hpp"

#include "assets/content_type.hpp"
#include "assets/percent_decoding.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace launcher::assets {
namespace {

// The length of the UTF-8 sequence that starts with `lead`; the text is already valid UTF-8.
std::size_t sequenceLength(char lead) {
    const auto b = static_cast<std::uint8_t>(lead);
    if (b < 0xC0) {
        return 1;
    }
    if (b < 0xE0) {
        return 2;
    }
    if (b < 0xF0) {
        return 3;
    }
    return 4;
}

} // namespace

std::string prepareAssetPath(std::string_view requestPath) {
    if (requestPath.ends_with('/')) {
        requestPath.remove_suffix(1);
    }
    std::string path = percentDecodeLossy(requestPath);
    if (path.empty()) {
        return "index.html";
    }
    path.erase(0, std::min(sequenceLength(path.front()), path.size()));
    return path;
}

std::string assetKeyFor(std::string_view path) {
    std::string key;
    key.reserve(path.size() + 1);
    std::size_t start = 0;
    while (start <= path.size()) {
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
    const std::array candidates{
        assetKeyFor(path),
        assetKeyFor(path + ".html"),
        assetKeyFor(path + "/index.html"),
        std::string{documentKey},
    };
    for (const std::string& key : candidates) {
        if (auto bytes = source.read(key)) {
            const std::string_view type = assetContentType(path, *bytes);
            return FoundAsset{std::move(path), std::move(*bytes), type};
        }
    }
    return std::unexpected(AssetNotFound{std::move(path)});
}

} // namespace launcher::assets
