#include "bridge/glob.hpp"

#include <gtest/gtest.h>

namespace launcher::bridge {
namespace {

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(Glob, MatchesShellStylePatterns) {
    const GlobCase cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "Main", false},
        {"main", "", false},
        {"*", "", true},
        {"m*", "main", true},
        {"*n", "main", true},
        {"m*x", "main", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"[mn]ain", "nain", true},
        {"[!m]ain", "main", false},
        {"[!m]ain", "rain", true},
        {"win-[0-9]", "win-7", true},
        {"win-[0-9]", "win-x", false},
        {"[]]", "]", true},
        {"[", "[", true}, // never closed: a literal
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"*", "a/b", true}, // "*" spans "/"
        {"https://*", "https://example.com/a/b?c", true},
        {"mailto:*", "mailto:someone@example.com", true},
        {"https://*", "http://example.com", false},
        {"?", "ж", true}, // one character, not one byte
        {"??", "ж", false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // Bytes that are not UTF-8 stand for themselves: an overlong "h" is no "h", an overlong
        // "[" opens no class.
        {"https://*", "\xC1\xA8ttps://example.com", false},
        {"\xC1\x9B*]", "\xC1\x9Bx]", true},
        {"?", "\xED\xA0\x80", false}, // a surrogate is three bytes, not one character
    };
    for (const auto& [pattern, text, matches] : cases) {
        EXPECT_EQ(globMatch(pattern, text), matches) << pattern << " vs " << text;
    }
}

} // namespace
} // namespace launcher::bridge
