/*
 * Pins down the two string steps between a request path and a store key. prepareAssetPath turns
 * the raw path into a relative one, and assetKeyFor turns a relative path into a key with a
 * leading slash. Each test walks a table, compares the whole result and prints the input of a
 * failing row. Neither step resolves "..", which comes through both as an ordinary name.
 */
#include "assets/asset_lookup.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace launcher::assets {
namespace {

struct PathCase {
    std::string_view input;
    // An owned string, because some rows build the value by concatenation and a view of that
    // temporary would dangle.
    std::string expected;
};

TEST(PrepareAssetPath, TrimsDecodesAndDropsTheLeadingCharacter) {
    const std::string fffd = "\xEF\xBF\xBD"; // U+FFFD
    // The fallback to "index.html" depends on what is left before the first character is dropped.
    // "/" loses its trailing slash, is empty and becomes "index.html". "//" keeps one slash, which
    // is then dropped as the first character, so the result stays empty.
    const PathCase cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/index.html", "index.html"},
        {"/_app/env.js/", "_app/env.js"},
        {"/_app/env.js//", "_app/env.js/"}, // only one trailing "/" goes
        {"//", ""},
        {"/%5Fapp/version.json", "_app/version.json"},
        {"/%5fapp%2Fversion.json", "_app/version.json"},
        {"/%2e%2e/x", "../x"},
        {"/%D0%B8%D0%BC%D1%8F%20x.txt", "имя x.txt"},
        // A "%" without two hex digits stays as it is.
        {"%", ""},
        {"/%", "%"},
        {"/%zz", "%zz"},
        {"/%4", "%4"},
        {"/%%41", "%A"},
        {"/100%", "100%"},
        // Bytes that are not UTF-8 become U+FFFD, one per maximal ill-formed subpart.
        {"/%FF", fffd},
        {"/\xFF", fffd},
        {"/%C3%28", fffd + "("},
        {"/%E2%82", fffd},
        {"/%F0%9F%98", fffd},
        {"/%C0%AF", fffd + fffd},
        {"/%ED%A0%80", fffd + fffd + fffd},
        {"/%F4%90%80%80x", fffd + fffd + fffd + fffd + "x"},
        {"/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
        // The first character goes whole, whatever its length.
        {"%C3%A9abc", "abc"},
        {"%F0%9F%98%80abc", "abc"},
        {"%FFabc", "abc"},
        {"x/y", "/y"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(prepareAssetPath(c.input), c.expected) << c.input;
    }
}

TEST(AssetKeyFor, SplitsAtBothSlashesAndKeepsDotDot) {
    // Empty and "." segments vanish, so "/\\./" has no segment left and gives the bare "/". Only
    // the exact segment "." is dropped, which is why "..." survives.
    const PathCase cases[] = {
        {"index.html", "/index.html"},
        {"_app/env.js", "/_app/env.js"},
        {"_app\\env.js", "/_app/env.js"},
        {"_app//env.js", "/_app/env.js"},
        {"./_app/./env.js/.", "/_app/env.js"},
        {"/_app/env.js/", "/_app/env.js"},
        {"_app/immutable/../index.html", "/_app/immutable/../index.html"},
        {"..", "/.."},
        {"...", "/..."},
        {"", "/"},
        {"/\\./", "/"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(assetKeyFor(c.input), c.expected) << c.input;
    }
}

} // namespace
} // namespace launcher::assets
