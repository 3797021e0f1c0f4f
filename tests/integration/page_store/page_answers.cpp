// Prints how the page store answers every stored file and a few other requests, one JSON line
// each: the request, the status, the headers, and the body's length and FNV-1a hash. The Linux and
// the Windows builds' answers must be the same (compare_page_answers.py).
#include "assets/asset_server.hpp"
#include "assets/asset_store.hpp"
#include "launcher_page_assets.hpp"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    return hash;
}

} // namespace

int main() {
    using namespace launcher::assets;
    constexpr std::string_view origin = "tarvel://localhost";
    const AssetStore store{launcher::assets::pageAssets()};
    std::vector<std::string> requests{"", "/", "/no/such/page", "/%5Fapp/version.json", "/_app/../index.html"};
    for (const StoredAsset& entry : launcher::assets::pageAssets()) {
        requests.emplace_back(entry.key);
    }
    for (const std::string& path : requests) {
        const AssetResponse response = serveAsset(store, std::string(origin) + path, origin);
        nlohmann::json headers = nlohmann::json::array();
        for (const HttpHeader& header : response.headers) {
            headers.push_back({header.name, header.value});
        }
        const nlohmann::json line = {{"request", path},
                                     {"status", response.status},
                                     {"headers", headers},
                                     {"length", response.body.size()},
                                     {"fnv1a", fnv1a(response.body)}};
        std::printf("%s\n", line.dump().c_str());
    }
    return 0;
}
