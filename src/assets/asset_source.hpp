// Where the asset server gets a file's plain bytes from, by exact key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher::assets {

class AssetSource {
public:
    virtual ~AssetSource() = default;

    // The plain bytes stored under exactly `key` ("/index.html"), or nothing when the key is
    // absent or its bytes cannot be produced. Safe to call from any thread.
    virtual std::optional<std::string> read(std::string_view key) const = 0;

protected:
    AssetSource() = default;
    AssetSource(const AssetSource&) = default;
    AssetSource& operator=(const AssetSource&) = default;
};

} // namespace launcher::assets
