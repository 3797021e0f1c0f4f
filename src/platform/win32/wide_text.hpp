// UTF-16 text for the wide Win32 functions, where wchar_t is a UTF-16 unit.
#pragma once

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

} // namespace launcher::platform
