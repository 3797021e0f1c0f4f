// The embedded page: Brotli-compressed files looked up by exact key.
#pragma once

#include "assets/asset_source.hpp"
#include "assets/stored_asset.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace launcher::assets {

class AssetStore final : public AssetSource {
public:
    // Refers to `assets` (normally the table the build generated) without copying the bytes; the
    // table must outlive the store. Of two entries with one key the first counts.
    explicit AssetStore(std::span<const StoredAsset> assets);

    // Decompresses into a fresh buffer on every call; nothing is cached. Nothing for a key that
    // is absent or whose bytes are not one complete Brotli stream.
    std::optional<std::string> read(std::string_view key) const override;

    std::size_t size() const { return m_entries.size(); }

private:
    std::unordered_map<std::string_view, const StoredAsset*> m_entries;
};

// Decodes one complete Brotli stream, or nothing when `compressed` is damaged, truncated or has
// bytes after the end of the stream. `sizeHint` sizes the first buffer.
std::optional<std::string> brotliDecompress(std::string_view compressed, std::size_t sizeHint = 0);

} // namespace launcher::assets
