// ICoreWebView2Settings up to ICoreWebView2Settings6: every property keeps what the host puts, starts
// at the runtime's documented default, and every get and put is logged with its value.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <map>
#include <string>
#include <string_view>

namespace launcher::test::standin {

class Settings final
    : public ComObject<ICoreWebView2Settings6, IID_ICoreWebView2Settings6, IID_ICoreWebView2Settings5,
                       IID_ICoreWebView2Settings4, IID_ICoreWebView2Settings3, IID_ICoreWebView2Settings2,
                       IID_ICoreWebView2Settings> {
public:
    // Must enter "IsWebMessageEnabled" in m_flags, since isWebMessageEnabled() looks it up with
    // at(), which throws std::out_of_range for a missing key.
    Settings();

    bool isWebMessageEnabled() const { return m_flags.at("IsWebMessageEnabled"); }

    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override;
    // As with other COM string results, the caller owns the returned text and frees it with
    // CoTaskMemFree.
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) override;

private:
    // `declaring` names the interface that declares the property, as the log writes the call.
    HRESULT getFlag(std::string_view declaring, const std::string& property, BOOL* value);
    // `property` is the bare name without get_ or put_, spelled as in the map:
    // "IsWebMessageEnabled", for instance.
    HRESULT putFlag(std::string_view declaring, const std::string& property, BOOL value);

    // Holds bool, not BOOL, so a put of 5 can only be kept as true, not as the number 5.
    std::map<std::string, bool, std::less<>> m_flags;
    std::wstring m_userAgent;
};

} // namespace launcher::test::standin
