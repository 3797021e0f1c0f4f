// The arguments of WebMessageReceived: what the page posted, as JSON and, when it posted a string,
// as that string.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <optional>
#include <string>

namespace launcher::test::standin {

class WebMessageReceivedEventArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs,
                                                           IID_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // `text` is set when the page posted a string.
    WebMessageReceivedEventArgs(std::wstring source, std::wstring json, std::optional<std::wstring> text)
        : ComObject("ICoreWebView2WebMessageReceivedEventArgs"), m_source(std::move(source)),
          m_json(std::move(json)), m_text(std::move(text)) {}

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

private:
    std::wstring m_source;
    std::wstring m_json;
    std::optional<std::wstring> m_text;
};

} // namespace launcher::test::standin
