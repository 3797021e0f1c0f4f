/*
 * Drives serveAsset from a full URL to a full response, over stores built from the fixture page.
 * With an intact store, a path that has no file of its own is answered with the index document and
 * status 200. With the index document damaged, the same fallback has nothing to give and the
 * answer is a plain text 500. Status, body and the ordered header list are all compared, so an
 * extra or moved header fails a test.
 */
#include "assets/asset_server.hpp"
#include "test_stores.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace launcher::assets {
namespace {

using testing::fixtureEntries;
using testing::fixtureFile;
using testing::TestStore;

// Written without a trailing slash, since the expected header repeats this text exactly.
constexpr std::string_view origin = "tarvel://localhost";

struct ServeCase {
    std::string_view url;
    // Key of the fixture file whose bytes must come back. It differs from the URL's path where the
    // fallback applies: "/favicon.png" is served from "/index.html".
    std::string_view servedKey;
    std::string_view type;
};

TEST(ServeAsset, AnswersWithTheFileAndExactlyTwoHeaders) {
    const TestStore test{fixtureEntries()};
    // The path ends at the first "?" or "#", whichever comes first. In "env.js#x?v=1" the question
    // mark belongs to the fragment, and the slashes and dots in "?next=/../index.html" have no
    // effect on the lookup.
    const ServeCase cases[] = {
        {"tarvel://localhost", "/index.html", "text/html"},
        {"tarvel://localhost/", "/index.html", "text/html"},
        {"tarvel://localhost/?v=1", "/index.html", "text/html"},
        {"tarvel://localhost#top", "/index.html", "text/html"},
        {"tarvel://localhost/favicon.png", "/index.html", "text/html"},
        {"tarvel://localhost/_app/immutable/entry/start.Ab1Cd2.js?v=1#x",
         "/_app/immutable/entry/start.Ab1Cd2.js", "text/javascript"},
        {"tarvel://localhost/_app/env.js#x?v=1", "/_app/env.js", "text/javascript"},
        {"tarvel://localhost/_app/env.js?next=/../index.html", "/_app/env.js", "text/javascript"},
        {"tarvel://localhost/%5Fapp/version.json", "/_app/version.json", "application/json"},
        {"tarvel://localhost/_app/immutable/assets/bg.Zz7.webp", "/_app/immutable/assets/bg.Zz7.webp",
         "image/webp"},
        {"TARVEL://LOCALHOST/_app/env.js", "/_app/env.js", "text/javascript"},
    };
    for (const ServeCase& c : cases) {
        const AssetResponse response = serveAsset(test.store, c.url, origin);
        EXPECT_EQ(response.status, 200) << c.url;
        EXPECT_EQ(response.body, fixtureFile(c.servedKey)) << c.url;
        // Vector equality also checks order: the origin comes first here, while the 500 answer
        // below puts the content type first.
        const std::vector<HttpHeader> headers{{"Access-Control-Allow-Origin", std::string{origin}},
                                              {"Content-Type", std::string{c.type}}};
        EXPECT_EQ(response.headers, headers) << c.url;
    }
}

TEST(ServeAsset, NamesTheOriginItIsGiven) {
    const TestStore test{fixtureEntries()};
    // The second row passes an origin with a trailing slash and expects it back without one, as an
    // origin has no path.
    for (const auto& [url, assetOrigin, named] : {
             std::tuple{"http://tarvel.localhost/_app/env.js", "http://tarvel.localhost",
                        "http://tarvel.localhost"},
             std::tuple{"tarvel://localhost/_app/env.js", "tarvel://localhost/", "tarvel://localhost"},
         }) {
        const AssetResponse response = serveAsset(test.store, url, assetOrigin);
        EXPECT_EQ(response.status, 200) << url;
        EXPECT_EQ(response.body, fixtureFile("/_app/env.js")) << url;
        EXPECT_EQ(response.headers.front(), (HttpHeader{"Access-Control-Allow-Origin", named})) << url;
    }
}

TEST(ServeAsset, ADamagedDocumentAnswers500WithThePreparedPath) {
    // Only the index document is cut in half, so the other entries still decode.
    const TestStore test{fixtureEntries({"/index.html"})};
    struct FailureCase {
        std::string_view url;
        std::string_view body;
    };
    // The message names the prepared path, not the URL and not the fallback's key. "/gone/?q=1#f"
    // loses its query and fragment, then its trailing slash and its first character, leaving
    // "gone". A backslash stays as written, because only the key lookup treats it as a separator.
    const FailureCase cases[] = {
        {"tarvel://localhost/", "asset not found: index.html"},
        {"tarvel://localhost", "asset not found: index.html"},
        {"tarvel://localhost/favicon.png", "asset not found: favicon.png"},
        {"tarvel://localhost/gone/?q=1#f", "asset not found: gone"},
        {"tarvel://localhost/%5Fapp/version", "asset not found: _app/version"},
        {"tarvel://localhost/a\\b", "asset not found: a\\b"},
    };
    const std::vector<HttpHeader> headers{{"Content-Type", "text/plain"},
                                          {"Access-Control-Allow-Origin", "tarvel://localhost"}};
    for (const FailureCase& c : cases) {
        const AssetResponse response = serveAsset(test.store, c.url, origin);
        EXPECT_EQ(response.status, 500) << c.url;
        EXPECT_EQ(response.headers, headers) << c.url;
        EXPECT_EQ(response.body, c.body) << c.url;
    }
    // Files that are stored intact are still served.
    EXPECT_EQ(serveAsset(test.store, "tarvel://localhost/_app/env.js", origin).status, 200);
}

} // namespace
} // namespace launcher::assets
