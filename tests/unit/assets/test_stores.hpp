// Stores over the embedded fixture page, intact or with entries damaged.
#pragma once

#include "assets/asset_store.hpp"
#include "assets_test_fixture.hpp"
#include "encoding/utf8.hpp"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::assets::testing {

// Owns the entries its store refers to; neither copied nor moved, so the store's view stays valid.
struct TestStore {
    std::vector<StoredAsset> entries;
    AssetStore store;

    explicit TestStore(std::vector<StoredAsset> assets) : entries(std::move(assets)), store(entries) {}
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;
};

// The fixture page with the stored bytes of each key in `damaged` cut in half, so that they no
// longer form a complete Brotli stream.
inline std::vector<StoredAsset> fixtureEntries(std::initializer_list<std::string_view> damaged = {}) {
    std::vector<StoredAsset> entries{fixtureAssets().begin(), fixtureAssets().end()};
    for (StoredAsset& entry : entries) {
        for (const std::string_view key : damaged) {
            if (entry.key == key) {
                entry.compressed = entry.compressed.substr(0, entry.compressed.size() / 2);
            }
        }
    }
    return entries;
}

inline std::string fixtureFile(std::string_view key) {
    std::ifstream in(std::filesystem::path{FIXTURE_PAGE_DIR} / encoding::pathFromUtf8(key.substr(1)),
                     std::ios::binary);
    if (!in) {
        throw std::runtime_error("no fixture file " + std::string{key});
    }
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

} // namespace launcher::assets::testing
