// Answering the web view's requests to the asset origin.
#pragma once

#include "assets/asset_source.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace launcher::assets {

struct HttpHeader {
    std::string name;
    std::string value;

    bool operator==(const HttpHeader&) const = default;
};

struct AssetResponse {
    int status = 0;
    std::vector<HttpHeader> headers; // in the order they are to be sent
    std::string body;
};

// Answers one request URL. `assetOrigin` is scheme and host without a trailing "/", e.g.
// "tarvel://localhost"; it is named in Access-Control-Allow-Origin. Query and fragment are ignored.
// A stored file or the document answers 200; only a document that cannot be produced answers 500.
AssetResponse serveAsset(const AssetSource& source, std::string_view url, std::string_view assetOrigin);

// The path part of `url` below `assetOrigin`, with query and fragment cut off: "" or "/...".
std::string_view assetRequestPath(std::string_view url, std::string_view assetOrigin);

} // namespace launcher::assets
