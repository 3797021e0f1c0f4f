// The environment options a host hands to CreateCoreWebView2EnvironmentWithOptions, with
// ICoreWebView2EnvironmentOptions6 beside the first interface as the SDK's own options object has.
#pragma once

#include "platform/win32/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <string>

namespace launcher::test {

// One object behind two interfaces, with the reference counting left to `ComObject`. Since it has
// two interface bases, a host passes it on as a pointer to the first one, and the second is
// reached through `QueryInterface`.
class HostOptions final
    : public platform::win32::ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions6> {
public:
    // The fields are public so that a test can fill them directly before handing the object over.
    // An empty text is returned as an empty string, not as null.
    std::wstring additionalBrowserArguments;
    std::wstring language;
    std::wstring targetCompatibleBrowserVersion;
    BOOL allowSingleSignOn = FALSE;
    // Belongs to `ICoreWebView2EnvironmentOptions6`; the fields above it serve the first
    // interface.
    BOOL areBrowserExtensionsEnabled = FALSE;

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override;
};

} // namespace launcher::test
