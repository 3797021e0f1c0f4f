/*
 * Answers the host's questions about one posted message from strings fixed at construction,
 * logging each call before its result is handed out. A null out pointer is left to copyToCaller,
 * which returns E_POINTER after the call has been logged.
 */
#include "support/win32/webview2_standin/web_message_received_args.hpp"

#include "support/win32/webview2_standin/text.hpp"

namespace launcher::test::standin {

HRESULT WebMessageReceivedEventArgs::get_Source(LPWSTR* source) {
    logCall("ICoreWebView2WebMessageReceivedEventArgs::get_Source", {{"value", utf8(m_source)}});
    return copyToCaller(m_source, source);
}

HRESULT WebMessageReceivedEventArgs::get_WebMessageAsJson(LPWSTR* json) {
    logCall("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson", {{"value", utf8(m_json)}});
    return copyToCaller(m_json, json);
}

// The out pointer is nulled on failure, so a caller that frees it regardless frees nothing. An
// empty posted string still counts as a string and succeeds.
HRESULT WebMessageReceivedEventArgs::TryGetWebMessageAsString(LPWSTR* text) {
    // A message that is not a string fails with E_INVALIDARG.
    if (!m_text) {
        if (text != nullptr) {
            *text = nullptr;
        }
        return logCall("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString", {},
                       E_INVALIDARG);
    }
    logCall("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString", {{"value", utf8(*m_text)}});
    return copyToCaller(*m_text, text);
}

} // namespace launcher::test::standin
