// Mapping a request path to a stored file, with the fallbacks that end at the document.
#pragma once

#include "assets/asset_source.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace launcher::assets {

inline constexpr std::string_view documentKey = "/index.html";

struct FoundAsset {
    std::string path; // the prepared request path; it, not the key served, decides the type
    std::string bytes;
    std::string_view contentType;
};

struct AssetNotFound {
    std::string path; // the prepared request path
};

// The request path as lookup sees it: one trailing "/" removed, percent-decoded to valid UTF-8,
// then "index.html" when empty and otherwise without its first character.
std::string prepareAssetPath(std::string_view requestPath);

// The store key for a prepared path: segments split at "/" and "\", empty and "." segments
// dropped, ".." kept as it is (no key holds one), joined behind a leading "/".
std::string assetKeyFor(std::string_view path);

// Tries the path's key, then with ".html", then with "/index.html", then the document; a key
// whose bytes cannot be produced counts as absent. Not found only when even the document fails.
std::expected<FoundAsset, AssetNotFound> lookupAsset(const AssetSource& source, std::string_view requestPath);

} // namespace launcher::assets
