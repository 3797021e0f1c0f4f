// The host's answer to a web resource request, as the environment's CreateWebResourceResponse makes
// it: content stream, status, reason and headers, all changeable until the request is finished.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace launcher::test::standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// The header lines of CreateWebResourceResponse's text: "Name: value" lines separated by newlines
// (CRLF or LF), blank lines skipped.
HeaderList parseHeaderText(std::wstring_view text);

class ResponseHeaders final
    : public ComObject<ICoreWebView2HttpResponseHeaders, IID_ICoreWebView2HttpResponseHeaders> {
public:
    explicit ResponseHeaders(HeaderList headers)
        : ComObject("ICoreWebView2HttpResponseHeaders"), m_headers(std::move(headers)) {}

    const HeaderList& list() const { return m_headers; }

    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                         ICoreWebView2HttpHeadersCollectionIterator** value) override;
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override;

private:
    const std::pair<std::wstring, std::wstring>* find(LPCWSTR name) const;

    HeaderList m_headers;
};

// The stand-in's own interface of its responses: a response the host hands back is known by it.
inline constexpr IID kStandInResponseId = {
    0xd82b1985, 0xe1d1, 0x4934, {0xb8, 0x7f, 0x4d, 0x3b, 0x6d, 0x27, 0x09, 0x5c}};

class WebResourceResponse final
    : public ComObject<ICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
public:
    WebResourceResponse(IStream* content, int status, std::wstring reason, HeaderList headers);

    // The stand-in's response behind the interface, or null for an object the host made itself.
    static WebResourceResponse* from(ICoreWebView2WebResourceResponse* response);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // The "response" event's fields: status, reason, headers and the content read to its end, as
    // "body" when it is UTF-8 text and as "bodyBase64" otherwise.
    nlohmann::json describe() const;

    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) override;
    HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) override;
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) override;
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) override;

private:
    ComPointer<IStream> m_content;
    int m_status;
    std::wstring m_reason;
    ComPointer<ResponseHeaders> m_headers;
};

} // namespace launcher::test::standin
