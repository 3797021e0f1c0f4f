// The methods of ICoreWebView2_2 to ICoreWebView2_22 the stand-in has no behaviour for: each is
// logged and answers E_NOTIMPL, so a host that comes to need one sees it in the log.
#include "support/win32/webview2_standin/web_view.hpp"

namespace launcher::test::standin {

// clang-format off
HRESULT WebView::add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_2::add_WebResourceResponseReceived"); }
// The logged name starts with the interface that introduced the method, not with WebView, so the
// log shows how new an interface the host relied on. The text is typed by hand and the compiler
// does not check it against the method.
HRESULT WebView::remove_WebResourceResponseReceived(EventRegistrationToken) { return notImplemented("ICoreWebView2_2::remove_WebResourceResponseReceived"); }
// Separate from Navigate: it takes no navigation id and leaves the source as it was.
HRESULT WebView::NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest *) { return notImplemented("ICoreWebView2_2::NavigateWithWebResourceRequest"); }
// Unlike addHandler, this keeps no handler and writes no token. A host must check the result
// before it stores the token, or it will later pass an unset value to the matching remove_ method.
HRESULT WebView::add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_2::add_DOMContentLoaded"); }
HRESULT WebView::remove_DOMContentLoaded(EventRegistrationToken) { return notImplemented("ICoreWebView2_2::remove_DOMContentLoaded"); }
// The out pointer is left untouched rather than set to null. A host that ignores the result would
// go on with whatever its variable held before.
HRESULT WebView::get_CookieManager(ICoreWebView2CookieManager **) { return notImplemented("ICoreWebView2_2::get_CookieManager"); }
HRESULT WebView::get_Environment(ICoreWebView2Environment **) { return notImplemented("ICoreWebView2_2::get_Environment"); }
// The completed handler is never called. A host that waits for it after a failed call would wait
// forever, so it has to act on the returned result.
HRESULT WebView::TrySuspend(ICoreWebView2TrySuspendCompletedHandler *) { return notImplemented("ICoreWebView2_3::TrySuspend"); }
HRESULT WebView::Resume() { return notImplemented("ICoreWebView2_3::Resume"); }
// Does not write FALSE: the value stays as the caller set it, and only the result says that there
// is no answer.
HRESULT WebView::get_IsSuspended(BOOL *) { return notImplemented("ICoreWebView2_3::get_IsSuspended"); }
// No mapping is recorded, so addresses under the virtual host name do not lead to the folder.
HRESULT WebView::SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) { return notImplemented("ICoreWebView2_3::SetVirtualHostNameToFolderMapping"); }
HRESULT WebView::ClearVirtualHostNameToFolderMapping(LPCWSTR) { return notImplemented("ICoreWebView2_3::ClearVirtualHostNameToFolderMapping"); }
// Frames can still be followed through FrameNavigationStarting, which belongs to the first
// interface and has a source in WebViewEvents.
HRESULT WebView::add_FrameCreated(ICoreWebView2FrameCreatedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_4::add_FrameCreated"); }
HRESULT WebView::remove_FrameCreated(EventRegistrationToken) { return notImplemented("ICoreWebView2_4::remove_FrameCreated"); }
HRESULT WebView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_4::add_DownloadStarting"); }
HRESULT WebView::remove_DownloadStarting(EventRegistrationToken) { return notImplemented("ICoreWebView2_4::remove_DownloadStarting"); }
HRESULT WebView::add_ClientCertificateRequested(ICoreWebView2ClientCertificateRequestedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_5::add_ClientCertificateRequested"); }
HRESULT WebView::remove_ClientCertificateRequested(EventRegistrationToken) { return notImplemented("ICoreWebView2_5::remove_ClientCertificateRequested"); }
HRESULT WebView::OpenTaskManagerWindow() { return notImplemented("ICoreWebView2_6::OpenTaskManagerWindow"); }
// The path and the print settings are ignored: no file is written and the completed handler is not
// called.
HRESULT WebView::PrintToPdf(LPCWSTR, ICoreWebView2PrintSettings *, ICoreWebView2PrintToPdfCompletedHandler *) { return notImplemented("ICoreWebView2_7::PrintToPdf"); }
HRESULT WebView::add_IsMutedChanged(ICoreWebView2IsMutedChangedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_8::add_IsMutedChanged"); }
HRESULT WebView::remove_IsMutedChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2_8::remove_IsMutedChanged"); }
// The getter and the setter share no state. A value passed to put_IsMuted is dropped, so a test
// cannot set it and read it back.
HRESULT WebView::get_IsMuted(BOOL *) { return notImplemented("ICoreWebView2_8::get_IsMuted"); }
HRESULT WebView::put_IsMuted(BOOL) { return notImplemented("ICoreWebView2_8::put_IsMuted"); }
HRESULT WebView::add_IsDocumentPlayingAudioChanged(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_8::add_IsDocumentPlayingAudioChanged"); }
HRESULT WebView::remove_IsDocumentPlayingAudioChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2_8::remove_IsDocumentPlayingAudioChanged"); }
HRESULT WebView::get_IsDocumentPlayingAudio(BOOL *) { return notImplemented("ICoreWebView2_8::get_IsDocumentPlayingAudio"); }
// This and the other ICoreWebView2_9 methods up to put_DefaultDownloadDialogMargin keep no dialog
// state. Opening or closing the dialog therefore changes nothing a later call could report.
HRESULT WebView::add_IsDefaultDownloadDialogOpenChanged(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_9::add_IsDefaultDownloadDialogOpenChanged"); }
HRESULT WebView::remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2_9::remove_IsDefaultDownloadDialogOpenChanged"); }
HRESULT WebView::get_IsDefaultDownloadDialogOpen(BOOL *) { return notImplemented("ICoreWebView2_9::get_IsDefaultDownloadDialogOpen"); }
HRESULT WebView::OpenDefaultDownloadDialog() { return notImplemented("ICoreWebView2_9::OpenDefaultDownloadDialog"); }
HRESULT WebView::CloseDefaultDownloadDialog() { return notImplemented("ICoreWebView2_9::CloseDefaultDownloadDialog"); }
HRESULT WebView::get_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT *) { return notImplemented("ICoreWebView2_9::get_DefaultDownloadDialogCornerAlignment"); }
HRESULT WebView::put_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT) { return notImplemented("ICoreWebView2_9::put_DefaultDownloadDialogCornerAlignment"); }
HRESULT WebView::get_DefaultDownloadDialogMargin(POINT *) { return notImplemented("ICoreWebView2_9::get_DefaultDownloadDialogMargin"); }
// The margin comes by value and is discarded, so get_DefaultDownloadDialogMargin has nothing to
// return.
HRESULT WebView::put_DefaultDownloadDialogMargin(POINT) { return notImplemented("ICoreWebView2_9::put_DefaultDownloadDialogMargin"); }
HRESULT WebView::add_BasicAuthenticationRequested(ICoreWebView2BasicAuthenticationRequestedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_10::add_BasicAuthenticationRequested"); }
HRESULT WebView::remove_BasicAuthenticationRequested(EventRegistrationToken) { return notImplemented("ICoreWebView2_10::remove_BasicAuthenticationRequested"); }
// Does not forward to CallDevToolsProtocolMethod, although both take the same handler type. The
// session id is the extra first argument here, and the handler is not called.
HRESULT WebView::CallDevToolsProtocolMethodForSession(LPCWSTR, LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler *) { return notImplemented("ICoreWebView2_11::CallDevToolsProtocolMethodForSession"); }
HRESULT WebView::add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_11::add_ContextMenuRequested"); }
HRESULT WebView::remove_ContextMenuRequested(EventRegistrationToken) { return notImplemented("ICoreWebView2_11::remove_ContextMenuRequested"); }
HRESULT WebView::add_StatusBarTextChanged(ICoreWebView2StatusBarTextChangedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_12::add_StatusBarTextChanged"); }
HRESULT WebView::remove_StatusBarTextChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2_12::remove_StatusBarTextChanged"); }
// No string is allocated, so after this failure the caller has nothing to free with CoTaskMemFree.
HRESULT WebView::get_StatusBarText(LPWSTR *) { return notImplemented("ICoreWebView2_12::get_StatusBarText"); }
// A host may obtain ICoreWebView2_13 from QueryInterface and still get E_NOTIMPL here. Holding the
// interface does not show that its methods work, so each result needs its own check.
HRESULT WebView::get_Profile(ICoreWebView2Profile **) { return notImplemented("ICoreWebView2_13::get_Profile"); }
HRESULT WebView::add_ServerCertificateErrorDetected(ICoreWebView2ServerCertificateErrorDetectedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_14::add_ServerCertificateErrorDetected"); }
HRESULT WebView::remove_ServerCertificateErrorDetected(EventRegistrationToken) { return notImplemented("ICoreWebView2_14::remove_ServerCertificateErrorDetected"); }
// There are no remembered certificate decisions to clear, and the handler is not told of
// completion.
HRESULT WebView::ClearServerCertificateErrorActions(ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler *) { return notImplemented("ICoreWebView2_14::ClearServerCertificateErrorActions"); }
HRESULT WebView::add_FaviconChanged(ICoreWebView2FaviconChangedEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_15::add_FaviconChanged"); }
HRESULT WebView::remove_FaviconChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2_15::remove_FaviconChanged"); }
HRESULT WebView::get_FaviconUri(LPWSTR *) { return notImplemented("ICoreWebView2_15::get_FaviconUri"); }
// Neither an image stream nor an error reaches the handler; the failure is reported through the
// return value alone.
HRESULT WebView::GetFavicon(COREWEBVIEW2_FAVICON_IMAGE_FORMAT, ICoreWebView2GetFaviconCompletedHandler *) { return notImplemented("ICoreWebView2_15::GetFavicon"); }
HRESULT WebView::Print(ICoreWebView2PrintSettings *, ICoreWebView2PrintCompletedHandler *) { return notImplemented("ICoreWebView2_16::Print"); }
HRESULT WebView::ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND) { return notImplemented("ICoreWebView2_16::ShowPrintUI"); }
HRESULT WebView::PrintToPdfStream(ICoreWebView2PrintSettings *, ICoreWebView2PrintToPdfStreamCompletedHandler *) { return notImplemented("ICoreWebView2_16::PrintToPdfStream"); }
// The page gets no message from this call. PostWebMessageAsJson and PostWebMessageAsString are
// separate methods and are not used as a substitute.
HRESULT WebView::PostSharedBufferToScript(ICoreWebView2SharedBuffer *, COREWEBVIEW2_SHARED_BUFFER_ACCESS, LPCWSTR) { return notImplemented("ICoreWebView2_17::PostSharedBufferToScript"); }
HRESULT WebView::add_LaunchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventHandler *, EventRegistrationToken *) { return notImplemented("ICoreWebView2_18::add_LaunchingExternalUriScheme"); }
HRESULT WebView::remove_LaunchingExternalUriScheme(EventRegistrationToken) { return notImplemented("ICoreWebView2_18::remove_LaunchingExternalUriScheme"); }
HRESULT WebView::get_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL *) { return notImplemented("ICoreWebView2_19::get_MemoryUsageTargetLevel"); }
// The requested level is not stored, so get_MemoryUsageTargetLevel cannot confirm it.
HRESULT WebView::put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL) { return notImplemented("ICoreWebView2_19::put_MemoryUsageTargetLevel"); }
// The id is not set to 0 on failure; the caller's variable keeps its old content.
HRESULT WebView::get_FrameId(UINT32 *) { return notImplemented("ICoreWebView2_20::get_FrameId"); }
// Does not fall back to ExecuteScript, so a host that wants the older call must make it itself.
// The list stops at ICoreWebView2_21 because the two methods of ICoreWebView2_22, which add and
// remove filters by request source kind, are declared in web_view.hpp itself.
HRESULT WebView::ExecuteScriptWithResult(LPCWSTR, ICoreWebView2ExecuteScriptWithResultCompletedHandler *) { return notImplemented("ICoreWebView2_21::ExecuteScriptWithResult"); }
// clang-format on

} // namespace launcher::test::standin
