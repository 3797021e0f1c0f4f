// What the stand-in's tests share as a host: the page it navigates to, the strings the interfaces
// hand over, and the single-threaded apartment WebView2 needs.
#pragma once

#include "support/win32/webview2_standin/webview2.hpp"

#include <string>

namespace launcher::test {

inline constexpr wchar_t kPage[] = L"http://tarvel.localhost/index.html";

// A string the interfaces handed over, freed as they require.
inline std::wstring take(LPWSTR text) {
    std::wstring copy = text != nullptr ? text : L"";
    CoTaskMemFree(text);
    return copy;
}

class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

} // namespace launcher::test
