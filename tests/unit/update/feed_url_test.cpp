/*
 * Checks how an update feed's address is built and read. The first two tests go through
 * buildFeedAddress, which fills the placeholders of an endpoint from a FeedValues and then needs
 * the result to be a valid URL. The last one gives parseFeedUrl raw text and expects either the
 * normalised text or an exact error message.
 */
#include "update/feed_url.hpp"

#include <gtest/gtest.h>

namespace launcher::update {
namespace {

// The `+` in the version is there to show escaping: it has to arrive in the address as %2B, in the
// path and in the query alike.
const FeedValues windowsNsis{"1.0.1+build5", "windows", "x86_64", "nsis"};

TEST(FeedAddress, FillsPlaceholdersInPathAndQuery) {
    // Placeholders are also found when their braces are already percent-encoded, and one may occur
    // more than once. The last case has none and shows the normalising: outer spaces go, scheme
    // and host become lower case, and an empty path becomes "/".
    const struct {
        const char* endpoint;
        const char* address;
    } cases[] = {
        {"https://feed.example/latest.json", "https://feed.example/latest.json"},
        {"https://feed.example/{{target}}/{{arch}}/"
         "{{current_version}}?b={{bundle_type}}&v={{current_version}}",
         "https://feed.example/windows/x86_64/1.0.1%2Bbuild5?b=nsis&v=1.0.1%2Bbuild5"},
        {"https://feed.example/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bbundle_type%7D%7D.json",
         "https://feed.example/windows-x86_64/nsis.json"},
        {"https://feed.example/{{target}}/{{target}}", "https://feed.example/windows/windows"},
        {"  HTTPS://Feed.EXAMPLE", "https://feed.example/"},
    };
    for (const auto& c : cases) {
        const auto address = buildFeedAddress(c.endpoint, windowsNsis);
        ASSERT_TRUE(address.has_value()) << c.endpoint << ": " << address.error().message;
        EXPECT_EQ(*address, c.address) << c.endpoint;
    }
}

TEST(FeedAddress, AnAddressThatIsNoLongerAUrlIsAUrlError) {
    FeedValues values = windowsNsis;
    // The value lands in the host, where a space is not allowed, so the error can arise only from
    // the filled text.
    values.target = "bad host";
    const auto filled = buildFeedAddress("https://{{target}}/latest.json", values);
    ASSERT_FALSE(filled.has_value());
    EXPECT_EQ(filled.error().kind, UpdaterErrorKind::Url);
    EXPECT_EQ(filled.error().message, "invalid domain character");

    const auto relative = buildFeedAddress("/latest.json", windowsNsis);
    ASSERT_FALSE(relative.has_value());
    EXPECT_EQ(relative.error().message, "relative URL without a base");
}

TEST(FeedUrl, NormalisesAndRejectsLikeABrowser) {
    // Backslashes count as slashes, and tabs and line breaks inside the text are dropped. Spaces
    // are escaped in path, query and fragment, but the apostrophe is expected as %27 in the query.
    // An explicit :443 stays in the text although it is the default port of https.
    const struct {
        const char* input;
        const char* result; // normalised text, or the error
        bool valid;
    } cases[] = {
        {"https://h.example:8443/a b?q=a b'#f g", "https://h.example:8443/a%20b?q=a%20b%27#f%20g", true},
        {"https://user@h.example", "https://user@h.example/", true},
        {"https://[::1]:443/x", "https://[::1]:443/x", true},
        {"https:\\\\h.example\\a\\b", "https://h.example/a/b", true},
        {"ht\ttps://h.exa\nmple/", "https://h.example/", true},
        {"mailto:someone@h.example", "mailto:someone@h.example", true},
        {"https://h.example:65536/", "invalid port number", false},
        {"https://h.example:8x/", "invalid port number", false},
        {"https://[::1/", "invalid IPv6 address", false},
        {"https://h^x/", "invalid domain character", false},
        {"https:///", "empty host", false},
        {"h.example/latest.json", "relative URL without a base", false},
        {"1https://h/", "relative URL without a base", false},
        // A file URL has no port: "file::" once read as host "" and port "", and written back
        // as a text that did not read again.
        {"file::///tmile::///p/x", "invalid domain character", false},
        {"file://h:1/x", "invalid domain character", false},
    };
    for (const auto& c : cases) {
        const auto url = parseFeedUrl(c.input);
        // Has to stop the test on a mismatch: the next line reads the value or the error according
        // to `c.valid`, and the other one does not exist.
        ASSERT_EQ(url.has_value(), c.valid) << c.input;
        EXPECT_EQ(c.valid ? url->text : url.error(), c.result) << c.input;
    }
}

} // namespace
} // namespace launcher::update
