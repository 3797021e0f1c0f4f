/*
 * Looks up request paths in a store built from fixture entries and compares the bytes and content
 * type of each answer. The tests cover ordinary paths, malformed or huge ones, and stores where
 * chosen entries are damaged. While the document is intact a lookup has to succeed, falling back
 * to it if need be; once it is damaged, a lookup can fail and report the prepared path.
 */
#include "assets/asset_lookup.hpp"
#include "test_stores.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace launcher::assets {
namespace {

using testing::fixtureEntries;
using testing::fixtureFile;
using testing::TestStore;

struct LookupCase {
    std::string_view request;
    std::string_view servedKey; // whose file the answer holds
    std::string_view type;
};

TEST(LookupAsset, MapsRequestPathsToStoredFilesAndFallsBackToTheDocument) {
    const TestStore test{fixtureEntries()};
    // Escapes are decoded before the path is split: in `/%5fapp%2fversion.json` the `%5f` becomes
    // `_` and the `%2f` a slash, which gives `/_app/version.json`. Backslashes, doubled slashes,
    // `.` segments and a closing slash are also evened out before the key is looked up.
    const LookupCase cases[] = {
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        {"/index.html", "/index.html", "text/html"},
        {"/favicon.png", "/index.html", "text/html"},
        {"/_app/immutable/entry/start.Ab1Cd2.js", "/_app/immutable/entry/start.Ab1Cd2.js", "text/javascript"},
        {"/_app/env.js/", "/_app/env.js", "text/javascript"},
        {"/_app\\env.js", "/_app/env.js", "text/javascript"},
        {"/_app//env.js", "/_app/env.js", "text/javascript"},
        {"/./_app/./env.js", "/_app/env.js", "text/javascript"},
        {"/%5Fapp/version.json", "/_app/version.json", "application/json"},
        {"/%5fapp%2fversion.json", "/_app/version.json", "application/json"},
        // ".." is not resolved: these reach the document only through the final fallback.
        {"/_app/immutable/../index.html", "/index.html", "text/html"},
        {"/_app/immutable/../../_app/env.js", "/index.html", "text/html"},
        {"/_app/version", "/index.html", "text/html"},
        {"/servers", "/index.html", "text/html"},
        {"/about", "/about.html", "text/html"},
        {"/guide", "/guide/index.html", "text/html"},
        {"/guide/", "/guide/index.html", "text/html"},
        {"/_app/immutable/assets/font.Xy9.woff2", "/_app/immutable/assets/font.Xy9.woff2",
         "application/font-woff"},
        {"/_app/immutable/assets/bg.Zz7.webp", "/_app/immutable/assets/bg.Zz7.webp", "image/webp"},
        {"/logo.svg", "/logo.svg", "image/svg+xml"},
        {"/notes.txt", "/notes.txt", "text/html"}, // its bytes read as HTML
        {"/empty.json", "/empty.json", "application/json"},
        {"/robots", "/robots", "text/html"},
        {"/имя файла.txt", "/имя файла.txt", "text/plain"},
        {"/%D0%B8%D0%BC%D1%8F%20%D1%84%D0%B0%D0%B9%D0%BB%D0%B0.txt", "/имя файла.txt", "text/plain"},
        // The type comes from the requested path and the bytes, not from the key served.
        {"/missing.css", "/index.html", "text/html"},
        {"/missing.svg", "/index.html", "image/svg+xml"},
    };
    for (const LookupCase& c : cases) {
        const auto found = lookupAsset(test.store, c.request);
        // ASSERT stops the test here, because the lines below would dereference an empty result;
        // the EXPECTs let the other cases run on.
        ASSERT_TRUE(found.has_value()) << c.request;
        EXPECT_EQ(found->bytes, fixtureFile(c.servedKey)) << c.request;
        EXPECT_EQ(found->contentType, c.type) << c.request;
    }
}

TEST(LookupAsset, BadInputIsAnsweredWithTheDocument) {
    const TestStore test{fixtureEntries()};
    const std::string document = fixtureFile("/index.html");
    // Ends up 100000 characters long with 50000 segments, which would show up a lookup that
    // recurses once for each segment.
    std::string longPath;
    for (int i = 0; i < 50000; ++i) {
        longPath += "/a";
    }
    // The string with a zero byte is given its length, 4, since a plain literal would be cut at
    // the zero to `/a`. The two requests before it with `%C0%AF` and `%00` bring in an invalid and
    // a zero byte through escapes instead.
    const std::string requests[] = {
        "%",
        "/%",
        "/%zz",
        "/%4",
        "/%%41%",
        "/%C3%28",
        "/%FF%FE%FD",
        "/%ED%A0%80",
        "/%C0%AF",
        "/%00",
        std::string{"/a\0b", 4},
        "/\xFF\xFE",
        "/%2e%2e/%2e%2e/etc/passwd",
        "/..\\..\\windows\\win.ini",
        "\\\\\\",
        std::string(100000, '%'),
        std::string(100000, '/'),
        longPath,
        longPath + "/%E2%82",
    };
    for (const std::string& request : requests) {
        const auto found = lookupAsset(test.store, request);
        // Some requests run to 100000 characters, so a failure message shows just the first 40.
        ASSERT_TRUE(found.has_value()) << request.substr(0, 40);
        EXPECT_EQ(found->bytes, document) << request.substr(0, 40);
        EXPECT_EQ(found->contentType, "text/html") << request.substr(0, 40);
    }
}

TEST(LookupAsset, DamagedEntriesCountAsAbsent) {
    // A damaged module gives way to the document.
    const TestStore moduleDamaged{fixtureEntries({"/_app/env.js", "/about.html"})};
    // `/about` is normally served from `/about.html`; with that entry damaged the search goes on
    // and ends at the document, as for a name that was not stored.
    for (const std::string_view request : {"/_app/env.js", "/about"}) {
        const auto found = lookupAsset(moduleDamaged.store, request);
        ASSERT_TRUE(found.has_value()) << request;
        EXPECT_EQ(found->bytes, fixtureFile("/index.html")) << request;
        EXPECT_EQ(found->contentType, "text/html") << request;
    }

    // Without a document, stored files still serve and everything else is not found, naming the
    // path as prepared.
    const TestStore documentDamaged{fixtureEntries({"/index.html"})};
    // value() throws when nothing is found, which fails the test without a separate check.
    EXPECT_EQ(lookupAsset(documentDamaged.store, "/_app/env.js").value().bytes, fixtureFile("/_app/env.js"));
    struct NotFoundCase {
        std::string_view request;
        std::string_view path;
    };
    // The reported path has lost its leading and closing slashes and its escapes, and an empty one
    // has become `index.html`. `%E2%82` is a three-byte UTF-8 sequence cut short, so it turns into
    // a single U+FFFD, the bytes EF BF BD.
    const NotFoundCase cases[] = {
        {"/", "index.html"},
        {"", "index.html"},
        {"/index.html", "index.html"},
        {"/favicon.png", "favicon.png"},
        {"/_app/version/", "_app/version"},
        {"/%5Fapp/x", "_app/x"},
        {"/%E2%82", "\xEF\xBF\xBD"},
    };
    for (const NotFoundCase& c : cases) {
        const auto found = lookupAsset(documentDamaged.store, c.request);
        ASSERT_FALSE(found.has_value()) << c.request;
        EXPECT_EQ(found.error().path, c.path) << c.request;
    }
}

} // namespace
} // namespace launcher::assets
