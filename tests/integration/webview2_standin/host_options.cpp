/*
 * Stores the options a test host offers and answers the interface getters from them. Text is held
 * as wide strings: a setter copies the caller's text in, and a getter returns a fresh copy from
 * the COM task allocator, so neither side keeps a pointer into the other's memory. Flags are
 * passed through as plain `BOOL` values.
 */
#include "host_options.hpp"

#include <cstring>

namespace launcher::test {
namespace {

// The caller frees it with CoTaskMemFree.
HRESULT copyToCaller(const std::wstring& text, LPWSTR* value) {
    // Counts the terminating null as well: a text of two characters needs (2 + 1) * 2 = 6 bytes
    // with Windows' two-byte `wchar_t`.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    // `*value` is null on this path, so the caller has nothing to free.
    if (*value == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(*value, text.c_str(), bytes);
    return S_OK;
}

} // namespace

// clang-format off
HRESULT HostOptions::get_AdditionalBrowserArguments(LPWSTR* value) { return copyToCaller(additionalBrowserArguments, value); }
// The assignment reads up to the terminating null, so `value` must point to a string; the same
// holds for the other text setters.
HRESULT HostOptions::put_AdditionalBrowserArguments(LPCWSTR value) { additionalBrowserArguments = value; return S_OK; }
HRESULT HostOptions::get_Language(LPWSTR* value) { return copyToCaller(language, value); }
HRESULT HostOptions::put_Language(LPCWSTR value) { language = value; return S_OK; }
HRESULT HostOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) { return copyToCaller(targetCompatibleBrowserVersion, value); }
HRESULT HostOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) { targetCompatibleBrowserVersion = value; return S_OK; }
HRESULT HostOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) { *allow = allowSingleSignOn; return S_OK; }
HRESULT HostOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) { allowSingleSignOn = allow; return S_OK; }
HRESULT HostOptions::get_AreBrowserExtensionsEnabled(BOOL* value) { *value = areBrowserExtensionsEnabled; return S_OK; }
HRESULT HostOptions::put_AreBrowserExtensionsEnabled(BOOL value) { areBrowserExtensionsEnabled = value; return S_OK; }
// clang-format on

} // namespace launcher::test
