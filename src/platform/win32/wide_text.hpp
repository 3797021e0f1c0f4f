// UTF-16 text for the wide Win32 functions, where wchar_t is a UTF-16 unit.
#pragma once

#include "encoding/utf16.hpp"

#include <string>
#include <string_view>

namespace launcher::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// A NUL-terminated copy.
inline std::wstring toWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string fromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// UTF-8 text for a wide call; invalid UTF-8 gives an empty string.
inline std::wstring utf8ToWide(std::string_view text) {
    return toWide(encoding::utf8ToUtf16(text).value_or(u""));
}

} // namespace launcher::platform
