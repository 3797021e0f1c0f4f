/*
 * Finds the string literal after the first `const callKey = ` by plain text search, without
 * parsing the script.
 */
#include "support/win32/webview2_standin/call_key.hpp"

namespace launcher::test::standin {

std::optional<std::wstring> findCallKey(std::wstring_view script) {
    constexpr std::wstring_view kDeclaration = L"const callKey = ";
    const std::size_t at = script.find(kDeclaration);
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    const std::wstring_view rest = script.substr(at + kDeclaration.size());
    if (rest.empty() || (rest[0] != L'"' && rest[0] != L'\'' && rest[0] != L'`')) {
        return std::nullopt;
    }
    // Only the kind of quote that opened the literal closes it. For "abc" the end is 4, so three
    // characters are copied.
    const std::size_t end = rest.find(rest[0], 1);
    if (end == std::wstring_view::npos) {
        return std::nullopt;
    }
    return std::wstring(rest.substr(1, end - 1));
}

} // namespace launcher::test::standin
