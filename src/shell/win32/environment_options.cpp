/*
 * Holds the settings that the WebView2 loader reads while it creates an environment, one field for
 * each, behind COM getters and setters. Strings leave as fresh CoTaskMemAlloc copies and arrive as
 * copies into the object's own strings, so a caller and a field share no memory. The factory at
 * the end hands the object out as its base options interface.
 */
#include "shell/win32/environment_options.hpp"

#include "platform/win32/com_object.hpp"

#include <cwchar>
#include <string>

namespace launcher::shell::win32 {

using platform::win32::ComObject;

namespace {

// A copy the caller frees with CoTaskMemFree, as the interface's getters hand out strings.
HRESULT copyOut(const std::wstring& text, LPWSTR* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    // The size counts the terminator: a text of 2 characters takes (2 + 1) * 2 = 6 bytes with
    // Windows' two-byte wchar_t. An empty text still gets one character, so a successful getter
    // does not return null.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*value == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::wmemcpy(*value, text.c_str(), text.size() + 1);
    return S_OK;
}

// A string setter's value: null clears it.
HRESULT copyIn(LPCWSTR value, std::wstring& text) {
    // The assignment copies the characters, so the caller may free its string afterwards. A getter
    // called after a null was set gives an empty string, not null.
    text = value != nullptr ? value : L"";
    return S_OK;
}

HRESULT copyOut(BOOL flag, BOOL* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = flag;
    return S_OK;
}

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions6> {
public:
    // clang-format off
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return copyOut(m_arguments, value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return copyIn(value, m_arguments); }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copyOut(m_language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return copyIn(value, m_language); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return copyOut(m_targetVersion, value); }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override { return copyIn(value, m_targetVersion); }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override { return copyOut(m_singleSignOn, allow); }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override { m_singleSignOn = allow; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override { return copyOut(m_extensions, value); }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override { m_extensions = value; return S_OK; }
    // clang-format on

private:
    std::wstring m_arguments;
    std::wstring m_language;
    // Starts from the build's macro while the other strings start empty. Setting null later
    // empties it and does not bring this value back.
    std::wstring m_targetVersion = LAUNCHER_WEBVIEW2_TARGET_VERSION;
    BOOL m_singleSignOn = FALSE;
    BOOL m_extensions = FALSE;
};

} // namespace

ComPointer<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions() {
    return ComPointer<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions());
}

} // namespace launcher::shell::win32
