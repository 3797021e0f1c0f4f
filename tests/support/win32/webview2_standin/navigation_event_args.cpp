/*
 * Answers what a host's handlers read from the arguments of the navigation events. The getters log
 * the value first and then write it, most of them through one shared helper, and the objects do
 * not change when read.
 */
#include "support/win32/webview2_standin/navigation_event_args.hpp"

namespace launcher::test::standin {
namespace {

// A null pointer gives E_POINTER, but only after the read is logged. Callers that pass a
// comparison name BOOL themselves, since bool and BOOL* would deduce two different types; the log
// then shows 1 or 0, not true or false.
template <class Value> HRESULT answer(std::string_view name, Value value, Value* out) {
    logCall(name, {{"value", value}});
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = value;
    return S_OK;
}

} // namespace

HRESULT SourceChangedEventArgs::get_IsNewDocument(BOOL* value) {
    return answer<BOOL>("ICoreWebView2SourceChangedEventArgs::get_IsNewDocument",
                        m_newDocument == NewDocument::Yes, value);
}

HRESULT ContentLoadingEventArgs::get_IsErrorPage(BOOL* value) {
    // A constant: no navigation is ever reported as an error page.
    return answer<BOOL>("ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage", FALSE, value);
}

HRESULT ContentLoadingEventArgs::get_NavigationId(UINT64* navigationId) {
    return answer("ICoreWebView2ContentLoadingEventArgs::get_NavigationId", m_navigationId, navigationId);
}

HRESULT NavigationCompletedEventArgs::get_IsSuccess(BOOL* isSuccess) {
    // Derived from the status: UNKNOWN gives TRUE, OPERATION_CANCELED gives FALSE.
    return answer<BOOL>("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess",
                        m_status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, isSuccess);
}

HRESULT NavigationCompletedEventArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
    logCall("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus", {{"value", m_status}});
    if (status == nullptr) {
        return E_POINTER;
    }
    *status = m_status;
    return S_OK;
}

HRESULT NavigationCompletedEventArgs::get_NavigationId(UINT64* navigationId) {
    return answer("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId", m_navigationId,
                  navigationId);
}

} // namespace launcher::test::standin
