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
    };
    for (const auto& [pattern, text, matches] : cases) {
        EXPECT_EQ(globMatch(pattern, text), matches) << pattern << " vs " << text;
    }
}

} // namespace
} // namespace launcher::bridge
