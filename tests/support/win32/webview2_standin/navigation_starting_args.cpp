/*
 * Gives a navigation's handlers its address, id and origin, and takes their decision to cancel it.
 * Each getter logs the value before it checks the out pointer, so a call that ends in E_POINTER is
 * logged as well. The cancel flag is the one thing a handler can change here.
 */
#include "support/win32/webview2_standin/navigation_starting_args.hpp"

#include "support/win32/webview2_standin/text.hpp"

namespace launcher::test::standin {

HRESULT NavigationStartingEventArgs::get_Uri(LPWSTR* uri) {
    logCall("ICoreWebView2NavigationStartingEventArgs::get_Uri", {{"value", utf8(m_uri)}});
    return copyToCaller(m_uri, uri);
}

HRESULT NavigationStartingEventArgs::get_IsUserInitiated(BOOL* isUserInitiated) {
    const bool value = m_userInitiated == UserInitiated::Yes;
    logCall("ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated", {{"value", value}});
    if (isUserInitiated == nullptr) {
        return E_POINTER;
    }
    *isUserInitiated = value;
    return S_OK;
}

// Every navigation is reported as not redirected; no field stands behind this answer.
HRESULT NavigationStartingEventArgs::get_IsRedirected(BOOL* isRedirected) {
    logCall("ICoreWebView2NavigationStartingEventArgs::get_IsRedirected", {{"value", false}});
    if (isRedirected == nullptr) {
        return E_POINTER;
    }
    *isRedirected = FALSE;
    return S_OK;
}

HRESULT NavigationStartingEventArgs::get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) {
    return notImplemented("ICoreWebView2NavigationStartingEventArgs::get_RequestHeaders");
}

HRESULT NavigationStartingEventArgs::get_Cancel(BOOL* cancel) {
    logCall("ICoreWebView2NavigationStartingEventArgs::get_Cancel", {{"value", m_cancel}});
    if (cancel == nullptr) {
        return E_POINTER;
    }
    *cancel = m_cancel;
    return S_OK;
}

// Any nonzero BOOL counts as yes: after put_Cancel(2), get_Cancel gives 1. The last call wins, so
// a later handler given the same arguments can undo an earlier one's cancel.
HRESULT NavigationStartingEventArgs::put_Cancel(BOOL cancel) {
    m_cancel = cancel != FALSE;
    return logCall("ICoreWebView2NavigationStartingEventArgs::put_Cancel", {{"value", m_cancel}});
}

HRESULT NavigationStartingEventArgs::get_NavigationId(UINT64* navigationId) {
    logCall("ICoreWebView2NavigationStartingEventArgs::get_NavigationId", {{"value", m_navigationId}});
    if (navigationId == nullptr) {
        return E_POINTER;
    }
    *navigationId = m_navigationId;
    return S_OK;
}

} // namespace launcher::test::standin
