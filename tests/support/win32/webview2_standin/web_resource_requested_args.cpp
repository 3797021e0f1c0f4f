/*
 * Carries one resource request to the host's handler and the host's answer back. The event
 * arguments own a request object that reports the URI and method, and they keep the last response
 * the host put. A host that cannot answer at once takes a deferral from the gate. Getters log
 * before they check the out pointer, so a call that fails with E_POINTER is in the log too.
 */
#include "support/win32/webview2_standin/web_resource_requested_args.hpp"

#include "support/win32/webview2_standin/enum_names.hpp"
#include "support/win32/webview2_standin/text.hpp"
#include "support/win32/webview2_standin/web_resource_response.hpp"

namespace launcher::test::standin {

HRESULT WebResourceRequest::get_Uri(LPWSTR* uri) {
    logCall("ICoreWebView2WebResourceRequest::get_Uri", {{"value", utf8(m_uri)}});
    return copyToCaller(m_uri, uri);
}

// The request is read-only here: the setters leave the URI and method as they were constructed.
HRESULT WebResourceRequest::put_Uri(LPCWSTR) {
    return notImplemented("ICoreWebView2WebResourceRequest::put_Uri");
}

HRESULT WebResourceRequest::get_Method(LPWSTR* method) {
    logCall("ICoreWebView2WebResourceRequest::get_Method", {{"value", utf8(m_method)}});
    return copyToCaller(m_method, method);
}

HRESULT WebResourceRequest::put_Method(LPCWSTR) {
    return notImplemented("ICoreWebView2WebResourceRequest::put_Method");
}

// Content and headers are not modelled, so these calls go to notImplemented under their own
// interface names.
HRESULT WebResourceRequest::get_Content(IStream**) {
    return notImplemented("ICoreWebView2WebResourceRequest::get_Content");
}

HRESULT WebResourceRequest::put_Content(IStream*) {
    return notImplemented("ICoreWebView2WebResourceRequest::put_Content");
}

HRESULT WebResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders**) {
    return notImplemented("ICoreWebView2WebResourceRequest::get_Headers");
}

// The request is created once, with the arguments, so each get_Request call answers with the same
// object.
WebResourceRequestedEventArgs::WebResourceRequestedEventArgs(std::wstring uri, std::wstring method,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
    : ComObject("ICoreWebView2WebResourceRequestedEventArgs"),
      m_request(
          ComPointer<WebResourceRequest>::adopt(new WebResourceRequest(std::move(uri), std::move(method)))),
      m_context(context) {}

// An interface pointer given out in COM carries a reference that the caller releases, hence copy()
// rather than the borrowed get().
HRESULT WebResourceRequestedEventArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    logCall("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
    if (request == nullptr) {
        return E_POINTER;
    }
    *request = m_request.copy();
    return S_OK;
}

// Before the host has put a response, the log shows false and the call still succeeds with
// whatever the empty pointer yields.
HRESULT WebResourceRequestedEventArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
    logCall("ICoreWebView2WebResourceRequestedEventArgs::get_Response",
            {{"value", static_cast<bool>(m_response)}});
    if (response == nullptr) {
        return E_POINTER;
    }
    *response = m_response.copy();
    return S_OK;
}

HRESULT WebResourceRequestedEventArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    // Responses come from the environment's CreateWebResourceResponse; the runtime reads no other.
    if (response != nullptr && WebResourceResponse::from(response) == nullptr) {
        return logCall("ICoreWebView2WebResourceRequestedEventArgs::put_Response", {{"value", true}},
                       E_INVALIDARG);
    }
    // A null response passes the check above and replaces an earlier one, and the log then shows
    // false. A refused response returns before this line, so the earlier one stays in place.
    m_response = ComPointer<ICoreWebView2WebResourceResponse>::share(response);
    return logCall("ICoreWebView2WebResourceRequestedEventArgs::put_Response",
                   {{"value", response != nullptr}});
}

// The gate does the bookkeeping and checks the out pointer; its result goes back to the host
// unchanged.
HRESULT WebResourceRequestedEventArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    logCall("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral");
    return m_gate.take(deferral);
}

// The log holds the context's name, while the host receives the enum value itself.
HRESULT WebResourceRequestedEventArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    logCall("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext",
            {{"value", resourceContextName(m_context)}});
    if (context == nullptr) {
        return E_POINTER;
    }
    *context = m_context;
    return S_OK;
}

} // namespace launcher::test::standin
