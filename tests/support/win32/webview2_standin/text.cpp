/*
 * Converts strings between the UTF-16 of the interfaces and the UTF-8 of the log, replacing
 * malformed input instead of failing, and hands copies out through COM out parameters.
 */
#include "support/win32/webview2_standin/text.hpp"

#include "encoding/utf16.hpp"
#include "encoding/utf8.hpp"

#include <cstring>
#include <objbase.h>

namespace launcher::test::standin {

// The conversions below copy units one for one between wchar_t and char16_t, which keeps the text
// intact only while both have the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::string utf8(std::wstring_view text) {
    return encoding::utf16ToUtf8Lossy(std::u16string(text.begin(), text.end()));
}

nlohmann::json jsonText(const wchar_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return utf8(text);
}

std::wstring wide(std::string_view text) {
    const auto units =
        encoding::utf8ToUtf16(encoding::repairUtf8(text, encoding::InvalidUtf8::EachSubpartReplaced));
    return units ? std::wstring(units->begin(), units->end()) : std::wstring();
}

nlohmann::json jsonRectangle(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

HRESULT copyToCaller(std::wstring_view text, LPWSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // One unit more than the text, for the terminator: "ab" takes 3 units, 6 bytes. A view need
    // not end in a zero, so it is written separately.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(*out, text.data(), text.size() * sizeof(wchar_t));
    (*out)[text.size()] = L'\0';
    return S_OK;
}

} // namespace launcher::test::standin
