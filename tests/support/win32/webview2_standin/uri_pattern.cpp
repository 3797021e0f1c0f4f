/*
 * Decides whether a URI falls under a filter: the fragment is cut off, then a glob matcher without
 * recursion walks the rest.
 */
#include "support/win32/webview2_standin/uri_pattern.hpp"

namespace launcher::test::standin {
namespace {

bool matches(std::wstring_view text, std::wstring_view pattern) {
    // Iterative glob matching with one backtracking point: the last `*` seen.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::wstring_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starPattern = p++;
            starText = t;
            continue;
        }
        if (p < pattern.size()) {
            // A backslash before any other character, or at the pattern's end, stands for itself.
            const bool escaped = pattern[p] == L'\\' && p + 1 < pattern.size() &&
                                 (pattern[p + 1] == L'*' || pattern[p + 1] == L'?');
            const wchar_t expected = escaped ? pattern[p + 1] : pattern[p];
            if ((!escaped && expected == L'?') || expected == text[t]) {
                p += escaped ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (starPattern == std::wstring_view::npos) {
            return false;
        }
        // Lets the last star take one more character and retries. For "*ab" on "aab" the star
        // first takes nothing, fails at the second a, then takes one character and matches.
        p = starPattern + 1;
        t = ++starText;
    }
    // The text is used up, so only stars may remain, each matching nothing.
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

bool uriMatchesFilter(std::wstring_view uri, std::wstring_view pattern) {
    if (pattern.empty()) {
        return false; // an empty filter matches no URI
    }
    return matches(uri.substr(0, uri.find(L'#')), pattern);
}

} // namespace launcher::test::standin
