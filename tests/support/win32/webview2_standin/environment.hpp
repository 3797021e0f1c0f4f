// ICoreWebView2Environment: makes controllers in the host's windows and responses for its resource
// handlers.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <string>

namespace launcher::test::standin {

// The object a host receives once the loader has started the runtime, and its way to controllers
// and responses. It has no fields of its own: what varies comes from the StandIn's configuration,
// so two environments behave alike. Tasks that are still to make a controller hold a reference to
// it, so it can outlive the host's last one.
class Environment final : public ComObject<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
public:
    Environment() : ComObject("ICoreWebView2Environment") {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                        LPCWSTR reasonPhrase, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override;
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
        ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) override;
};

} // namespace launcher::test::standin
