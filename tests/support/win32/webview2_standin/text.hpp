// Text between the WebView2 interfaces (UTF-16, strings the caller frees with CoTaskMemFree) and the
// log (UTF-8).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <windows.h>

namespace launcher::test::standin {

// UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8(std::wstring_view text);

// The text as a JSON string, or null for a null pointer (the host may pass either).
nlohmann::json jsonText(const wchar_t* text);

// UTF-16 from UTF-8 (invalid sequences become U+FFFD).
std::wstring wide(std::string_view text);

// [left, top, right, bottom].
nlohmann::json jsonRectangle(const RECT& rect);

// A copy for an out parameter, allocated with CoTaskMemAlloc as the interfaces require.
HRESULT copyToCaller(std::wstring_view text, LPWSTR* out);

} // namespace launcher::test::standin
