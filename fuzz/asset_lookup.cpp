// Request paths and URLs through the asset lookup and server: every request is answered from the
// store, keys are clean, and the answer's type is the one the path and bytes decide.
#include "assets/asset_lookup.hpp"

#include "assets/asset_server.hpp"
#include "assets/content_type.hpp"
#include "encoding/utf8.hpp"
#include "fuzz_check.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

namespace {

using launcher::assets::AssetSource;

// Each file holds its own key, so that an answer shows which key it came from.
class KeyStore final : public AssetSource {
public:
    KeyStore() {
        for (const char* key :
             {"/index.html", "/about.html", "/guide/index.html", "/logo.svg", "/_app/env.js",
              "/_app/version.json", "/robots", "/empty.json", "/имя файла.txt", "/a..b"}) {
            m_files.emplace(key, key);
        }
    }

    std::optional<std::string> read(std::string_view key) const override {
        const auto found = m_files.find(key);
        if (found == m_files.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    bool has(std::string_view key) const { return m_files.contains(key); }

private:
    std::map<std::string, std::string, std::less<>> m_files;
};

bool isCleanKey(std::string_view key) {
    if (!key.starts_with('/') || key.find('\\') != std::string_view::npos) {
        return false;
    }
    if (key == "/") {
        return true;
    }
    // Segments are never empty nor ".".
    for (std::size_t start = 1; start <= key.size();) {
        const std::size_t end = std::min(key.find('/', start), key.size());
        const std::string_view segment = key.substr(start, end - start);
        if (segment.empty() || segment == ".") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const KeyStore store;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string path = launcher::assets::prepareAssetPath(input);
    FUZZ_CHECK(launcher::encoding::isValidUtf8(path));
    const std::string key = launcher::assets::assetKeyFor(path);
    FUZZ_CHECK(isCleanKey(key));

    // The document exists, so every path is answered, and by its own key when the store has it.
    const auto found = launcher::assets::lookupAsset(store, input);
    FUZZ_CHECK(found.has_value());
    FUZZ_CHECK(found->path == path);
    FUZZ_CHECK(store.has(found->bytes));
    FUZZ_CHECK(!store.has(key) || found->bytes == key);
    FUZZ_CHECK(found->contentType == launcher::assets::assetContentType(path, found->bytes));

    // The same text as a whole URL, on the asset origin or elsewhere.
    for (const std::string_view origin : {"tarvel://localhost", "http://localhost:1420"}) {
        const std::string url = std::string(origin) + "/" + std::string(input);
        const auto response = launcher::assets::serveAsset(store, url, origin);
        FUZZ_CHECK(response.status == 200);
        FUZZ_CHECK(store.has(response.body));
        const std::string_view requestPath = launcher::assets::assetRequestPath(input, origin);
        FUZZ_CHECK(requestPath.empty() || requestPath.front() == '/');
    }
    return 0;
}
