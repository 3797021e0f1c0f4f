/*
 * Runs tables of addresses through the strict URL parser and the wildcard pattern matcher. The
 * first table pins the normalised text and the origin of each accepted address, and lists those
 * that must be refused. The pattern tests build on that parser: a pattern is matched against an
 * already parsed address, so both must parse before the match means anything. A last list holds
 * pattern syntax that must be refused.
 */
#include "bridge/strict_url.hpp"
#include "bridge/url_pattern.hpp"

#include <gtest/gtest.h>

namespace launcher::bridge {
namespace {

struct ParseCase {
    const char* text;
    const char* serialized; // nullptr: refused
    // Empty for mailto, which has no host; a user name and password are left out of it, though the
    // serialized text keeps them.
    const char* origin;
};

TEST(StrictUrl, ParsesStrictlyAndNormalises) {
    const ParseCase cases[] = {
        {"https://Example.COM/Path?q=1#f", "https://example.com/Path?q=1#f", "https://example.com"},
        {"HTTPS://example.com", "https://example.com/", "https://example.com"},
        {"https://example.com:443/a", "https://example.com/a", "https://example.com"},
        {"https://example.com:8443/a", "https://example.com:8443/a", "https://example.com:8443"},
        {"http://localhost:1420/", "http://localhost:1420/", "http://localhost:1420"},
        {"https://example.com:/a", "https://example.com/a", "https://example.com"},
        {"https://example.com/a/./b/../c", "https://example.com/a/c", "https://example.com"},
        {"https://example.com/%2E%2e/x", "https://example.com/x", "https://example.com"},
        {"https://u:p@example.com/", "https://u:p@example.com/", "https://example.com"},
        {"https://example.com?x@evil.com", "https://example.com/?x@evil.com", "https://example.com"},
        {"https://[::1]:8080/", "https://[::1]:8080/", "https://[::1]:8080"},
        {"tarvel://localhost/index.html", "tarvel://localhost/index.html", "tarvel://localhost"},
        {"mailto:someone@example.com", "mailto:someone@example.com", ""},
        {"file:///etc/passwd", "file:///etc/passwd", "file://"},
        // Refused: whatever two parsers could read differently.
        {"", nullptr, nullptr},
        {"example.com/a", nullptr, nullptr},
        {" https://example.com/", nullptr, nullptr},
        {"https://exa mple.com/", nullptr, nullptr},
        {"https://example.com/\n", nullptr, nullptr},
        {"https://evil.com\\@example.com/", nullptr, nullptr},
        {"https://a@b@example.com/", nullptr, nullptr},
        {"https://example%2Ecom/", nullptr, nullptr},
        {"https:example.com/", nullptr, nullptr},
        {"https:///path", nullptr, nullptr},
        {"https://example.com:65536/", nullptr, nullptr},
        {"https://example.com:-1/", nullptr, nullptr},
        {"https://exämple.com/", nullptr, nullptr},
        {"https://[::1/", nullptr, nullptr},
    };
    for (const auto& [text, serialized, origin] : cases) {
        SCOPED_TRACE(text);
        const auto url = parseStrictUrl(text);
        if (serialized == nullptr) {
            EXPECT_FALSE(url.has_value());
            // A refused row has no URL to look into, and its origin is null as well.
            continue;
        }
        // A fatal check, since the lines below dereference the result; it ends the test, so later
        // rows do not run.
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->serialize(), serialized);
        EXPECT_EQ(url->origin(), origin);
    }
}

struct PatternCase {
    const char* pattern;
    const char* url;
    bool matches;
};

TEST(UrlPattern, MatchesComponentsWithWildcardsAndDefaults) {
    // The wildcard replaces only the star: "*.example.com" still needs the dot, so "a.example.com"
    // matches and "example.com" does not. A literal host must match as a whole, which rules out
    // "example.com.evil". A path of just "/" restricts nothing, so it also admits "/x".
    const PatternCase cases[] = {
        // No path, query or fragment: any of them; no port: only the default port.
        {"https://example.com", "https://example.com/any/path?q#f", true},
        {"https://example.com", "https://example.com:443/", true},
        {"https://example.com", "https://example.com:444/", false},
        {"https://example.com/", "https://example.com/x", true},
        {"https://example.com:443", "https://example.com/", true},
        {"https://example.com:*", "https://example.com:8443/", true},
        {"https://example.com:8443", "https://example.com:8443/", true},
        {"https://EXAMPLE.com", "https://example.com/", true},
        {"https://example.com/api/*", "https://example.com/api/v1", true},
        {"https://example.com/api/*", "https://example.com/other", false},
        {"https://example.com/a?x=1", "https://example.com/a?x=1", true},
        {"https://example.com/a?x=1", "https://example.com/a?x=2", false},
        {"https://*.example.com", "https://a.example.com/", true},
        {"https://*.example.com", "https://example.com/", false},
        {"https://*", "https://anything.example/", true},
        {"https://example.com", "http://example.com/", false},
        {"https://example.com", "https://sub.example.com/", false},
        {"https://example.com", "https://example.com.evil/", false},
        {"mailto:*", "mailto:a@b.c", true},
    };
    for (const auto& [patternText, urlText, matches] : cases) {
        // Both texts, because the same pattern recurs in many rows.
        SCOPED_TRACE(std::string(patternText) + " vs " + urlText);
        const auto pattern = UrlPattern::parse(patternText);
        const auto url = parseStrictUrl(urlText);
        ASSERT_TRUE(pattern.has_value());
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(pattern->matches(*url), matches);
    }
}

TEST(UrlPattern, RefusesSyntaxBeyondWildcards) {
    // Named parts, groups, braces and "+" are refused instead of being read as plain characters;
    // the last three rows fail for a missing scheme, a missing host and a space.
    for (const char* text :
         {"https://example.com/:id", "https://example.com/(a|b)", "https://example.com/{a}?",
          "https://example.com/a+", "no-scheme", "https://", "https://exa mple.com"}) {
        EXPECT_FALSE(UrlPattern::parse(text).has_value()) << text;
    }
}

} // namespace
} // namespace launcher::bridge
