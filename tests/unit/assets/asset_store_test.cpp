#include "assets/asset_store.hpp"
#include "assets_test_fixture.hpp"
#include "encoding/utf8.hpp"
#include "launcher_page_assets.hpp"
#include "test_stores.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace launcher::assets {
namespace {

namespace fs = std::filesystem;

// Builds the expected contents without using the embedder, with keys in the table's form:
// "_app/env.js" below the root becomes "/_app/env.js". Folders are skipped, so they have no key.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            // Keys are UTF-8 with forward slashes on every system.
            std::string key = encoding::pathToUtf8(entry.path().lexically_relative(root));
            std::replace(key.begin(), key.end(), '\\', '/');
            files["/" + key] =
                std::string{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
        }
    }
    return files;
}

// The embedder's output, compiled and decoded, gives back every file of the folder byte for byte,
// binary fonts and pictures included.
TEST(AssetStore, HoldsEveryFileOfTheEmbeddedFolder) {
    struct Embedded {
        std::span<const StoredAsset> table;
        fs::path folder;
    };
    for (const Embedded& embedded :
         {Embedded{fixtureAssets(), FIXTURE_PAGE_DIR}, Embedded{pageAssets(), PAGE_DIR}}) {
        const std::map<std::string, std::string> files = filesBelow(embedded.folder);
        const AssetStore store{embedded.table};
        EXPECT_EQ(store.size(), files.size()) << embedded.folder;
        for (const StoredAsset& entry : embedded.table) {
            // Stops the test on a missing key, since files.at() below would throw. This loop finds
            // entries without a file, and the next one finds files that are absent or differ.
            ASSERT_TRUE(files.contains(std::string{entry.key})) << entry.key;
            EXPECT_EQ(entry.plainSize, files.at(std::string{entry.key}).size()) << entry.key;
        }
        for (const auto& [key, bytes] : files) {
            EXPECT_EQ(store.read(key), bytes) << key;
        }
    }
}

TEST(AssetStore, LooksUpByExactKeyOnly) {
    const AssetStore store{fixtureAssets()};
    EXPECT_EQ(store.read("/index.html"), testing::fixtureFile("/index.html"));
    // An empty optional does not equal "", so this passes only if the entry exists.
    EXPECT_EQ(store.read("/empty.json"), ""); // present, and empty
    for (const std::string_view key :
         {"/INDEX.HTML", "index.html", "/index.html/", "//index.html", "/./index.html", "/index.html ",
          "/_app", "/_app/", "/guide", "", "/"}) {
        EXPECT_FALSE(store.read(key).has_value()) << '"' << key << '"';
    }
}

TEST(AssetStore, DamagedBytesReadAsNothing) {
    const std::string_view good = fixtureAssets().front().compressed;
    // Appends one real zero byte. The string has to outlive the views in the table below.
    const std::string withTrailingByte = std::string{good} + '\0';

    const std::string_view damaged[] = {
        good.substr(0, good.size() / 2), // cut short
        good.substr(0, good.size() - 1),
        "",
        "not a brotli stream at all",
        withTrailingByte, // bytes after the end of the stream
    };
    for (const std::string_view compressed : damaged) {
        EXPECT_FALSE(brotliDecompress(compressed).has_value()) << compressed.size() << " bytes";
        // The damaged bytes are stored under a key that is then looked up exactly, so the empty
        // result comes from decoding and not from a missed key.
        const testing::TestStore test{{StoredAsset{"/index.html", compressed, 0}}};
        EXPECT_FALSE(test.store.read("/index.html").has_value());
    }
}

TEST(AssetStore, TheSizeHintNeverChangesTheResult) {
    // The span is a borrowed range, so the iterator outlives the temporary span. Dereferencing it
    // unchecked relies on the fixture having this key.
    const StoredAsset& document = *std::ranges::find(fixtureAssets(), "/index.html", &StoredAsset::key);
    const std::string plain = testing::fixtureFile("/index.html");
    // Covers no hint, hints one byte either side of the true size, the exact size, and a tebibyte,
    // which is far more than the document needs.
    for (const std::size_t hint : {std::size_t{0}, std::size_t{1}, plain.size() - 1, plain.size(),
                                   plain.size() + 1, std::size_t{1} << 40}) {
        EXPECT_EQ(brotliDecompress(document.compressed, hint), plain) << hint;
    }
}

} // namespace
} // namespace launcher::assets
