// The ICoreWebView2 methods the stand-in has no behaviour for: each is logged and answers E_NOTIMPL,
// so a host that comes to need one sees it in the log.
#include "support/win32/webview2_standin/web_view.hpp"

namespace launcher::test::standin {

// clang-format off
HRESULT WebView::NavigateToString(LPCWSTR) { return notImplemented("ICoreWebView2::NavigateToString"); }
HRESULT WebView::add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2::add_HistoryChanged"); }
HRESULT WebView::remove_HistoryChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2::remove_HistoryChanged"); }
HRESULT WebView::add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2::add_FrameNavigationCompleted"); }
HRESULT WebView::remove_FrameNavigationCompleted(EventRegistrationToken) { return notImplemented("ICoreWebView2::remove_FrameNavigationCompleted"); }
HRESULT WebView::add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2::add_ScriptDialogOpening"); }
HRESULT WebView::remove_ScriptDialogOpening(EventRegistrationToken) { return notImplemented("ICoreWebView2::remove_ScriptDialogOpening"); }
HRESULT WebView::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2::add_PermissionRequested"); }
HRESULT WebView::remove_PermissionRequested(EventRegistrationToken) { return notImplemented("ICoreWebView2::remove_PermissionRequested"); }
HRESULT WebView::ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*) { return notImplemented("ICoreWebView2::ExecuteScript"); }
HRESULT WebView::CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*, ICoreWebView2CapturePreviewCompletedHandler*) { return notImplemented("ICoreWebView2::CapturePreview"); }
HRESULT WebView::CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) { return notImplemented("ICoreWebView2::CallDevToolsProtocolMethod"); }
HRESULT WebView::get_BrowserProcessId(UINT32*) { return notImplemented("ICoreWebView2::get_BrowserProcessId"); }
HRESULT WebView::get_CanGoBack(BOOL*) { return notImplemented("ICoreWebView2::get_CanGoBack"); }
HRESULT WebView::get_CanGoForward(BOOL*) { return notImplemented("ICoreWebView2::get_CanGoForward"); }
HRESULT WebView::GoBack() { return notImplemented("ICoreWebView2::GoBack"); }
HRESULT WebView::GoForward() { return notImplemented("ICoreWebView2::GoForward"); }
HRESULT WebView::GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) { return notImplemented("ICoreWebView2::GetDevToolsProtocolEventReceiver"); }
HRESULT WebView::Stop() { return notImplemented("ICoreWebView2::Stop"); }
HRESULT WebView::add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2::add_DocumentTitleChanged"); }
HRESULT WebView::remove_DocumentTitleChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2::remove_DocumentTitleChanged"); }
HRESULT WebView::get_DocumentTitle(LPWSTR*) { return notImplemented("ICoreWebView2::get_DocumentTitle"); }
HRESULT WebView::AddHostObjectToScript(LPCWSTR, VARIANT*) { return notImplemented("ICoreWebView2::AddHostObjectToScript"); }
HRESULT WebView::RemoveHostObjectFromScript(LPCWSTR) { return notImplemented("ICoreWebView2::RemoveHostObjectFromScript"); }
HRESULT WebView::OpenDevToolsWindow() { return notImplemented("ICoreWebView2::OpenDevToolsWindow"); }
HRESULT WebView::add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2::add_ContainsFullScreenElementChanged"); }
HRESULT WebView::remove_ContainsFullScreenElementChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2::remove_ContainsFullScreenElementChanged"); }
HRESULT WebView::get_ContainsFullScreenElement(BOOL*) { return notImplemented("ICoreWebView2::get_ContainsFullScreenElement"); }
HRESULT WebView::add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2::add_WindowCloseRequested"); }
HRESULT WebView::remove_WindowCloseRequested(EventRegistrationToken) { return notImplemented("ICoreWebView2::remove_WindowCloseRequested"); }
// clang-format on

} // namespace launcher::test::standin
