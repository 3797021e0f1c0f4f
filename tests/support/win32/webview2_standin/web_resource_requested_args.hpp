// The arguments of WebResourceRequested: the request (URI and method) and the host's response.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/deferral.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <string>

namespace launcher::test::standin {

// The URI and method of one request, set at construction and changed by no method. The event
// arguments below create it and hand it to the host.
class WebResourceRequest final
    : public ComObject<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
public:
    WebResourceRequest(std::wstring uri, std::wstring method)
        : ComObject("ICoreWebView2WebResourceRequest"), m_uri(std::move(uri)), m_method(std::move(method)) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

private:
    // Kept as UTF-16, the form the host reads; only the log gets UTF-8.
    std::wstring m_uri;
    std::wstring m_method;
};

// Ties together the request, the context it was made in, the host's response and the gate for
// deferrals. One object serves one request.
class WebResourceRequestedEventArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs,
                                                             IID_ICoreWebView2WebResourceRequestedEventArgs> {
public:
    WebResourceRequestedEventArgs(std::wstring uri, std::wstring method,
                                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

    // Returned by reference, so the code that raises the event works on the same gate that
    // GetDeferral takes from. The reference is valid only while these arguments live.
    DeferralGate& gate() { return m_gate; }
    // A borrowed pointer, null until the host puts a response. It adds no reference, so a later
    // put_Response may end the object's life.
    ICoreWebView2WebResourceResponse* response() const { return m_response.get(); }

    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

private:
    ComPointer<WebResourceRequest> m_request;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT m_context;
    // Starts empty. put_Response shares ownership, so the response outlives the host's own
    // reference.
    ComPointer<ICoreWebView2WebResourceResponse> m_response;
    DeferralGate m_gate;
};

} // namespace launcher::test::standin
