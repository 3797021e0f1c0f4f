// The arguments of NavigationStarting and FrameNavigationStarting: the host may cancel.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <cstdint>
#include <string>

namespace launcher::test::standin {

// A scoped enum does not convert to or from bool, so a caller has to write Yes or No, and a getter
// that fills a BOOL has to compare with Yes first.
enum class UserInitiated : std::uint8_t { No, Yes };

class NavigationStartingEventArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs,
                                                           IID_ICoreWebView2NavigationStartingEventArgs> {
public:
    NavigationStartingEventArgs(std::wstring uri, UserInitiated userInitiated, UINT64 navigationId)
        : ComObject("ICoreWebView2NavigationStartingEventArgs"), m_uri(std::move(uri)),
          m_userInitiated(userInitiated), m_navigationId(navigationId) {}

    // ScriptRunner::navigation reads this right after the handlers have returned. These arguments
    // have no deferral, so an answer counts only if the host gives it inside its handler.
    bool cancelled() const { return m_cancel; }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) override;
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override;

private:
    std::wstring m_uri;
    UserInitiated m_userInitiated;
    // Drawn from the web view's nextNavigationId() for frame and top-level navigations alike.
    UINT64 m_navigationId;
    // Starts false, so a navigation goes ahead when no handler is registered.
    bool m_cancel = false;
};

} // namespace launcher::test::standin
