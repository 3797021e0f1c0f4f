/*
 * Carries the host's answer to a request for a new window. The script runner builds the object
 * with a URI and a user flag and raises the event. The host then reads those values and records
 * its answer through the put methods. Once the gate lets the runner's callback run, the runner
 * reads handled() and hasNewWindow() for its log line. Getters log before they look at the out
 * pointer, so a call that fails on null still shows up in the log.
 */
#include "support/win32/webview2_standin/new_window_requested_args.hpp"

#include "support/win32/webview2_standin/text.hpp"

namespace launcher::test::standin {

HRESULT NewWindowRequestedEventArgs::get_Uri(LPWSTR* uri) {
    logCall("ICoreWebView2NewWindowRequestedEventArgs::get_Uri", {{"value", utf8(m_uri)}});
    // The result of copyToCaller is returned as it is, so a failure to hand over the string
    // reaches the host.
    return copyToCaller(m_uri, uri);
}

HRESULT NewWindowRequestedEventArgs::put_NewWindow(ICoreWebView2* newWindow) {
    // Once set it cannot change.
    if (m_newWindow) {
        // The refused call is logged with its error and the first web view stays in place, so even
        // putting the same pointer again fails.
        return logCall("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow",
                       {{"value", newWindow != nullptr}}, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    }
    m_newWindow = ComPointer<ICoreWebView2>::share(newWindow);
    return logCall("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow",
                   {{"value", newWindow != nullptr}});
}

HRESULT NewWindowRequestedEventArgs::get_NewWindow(ICoreWebView2** newWindow) {
    // Logs whether a view is set and not its address, which would differ from run to run.
    logCall("ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow", {{"value", hasNewWindow()}});
    if (newWindow == nullptr) {
        return E_POINTER;
    }
    *newWindow = m_newWindow.copy();
    return S_OK;
}

HRESULT NewWindowRequestedEventArgs::put_Handled(BOOL handled) {
    // BOOL is an int, so any non-zero value counts: put_Handled(2) stores true, and get_Handled
    // then gives back 1.
    m_handled = handled != FALSE;
    return logCall("ICoreWebView2NewWindowRequestedEventArgs::put_Handled", {{"value", m_handled}});
}

HRESULT NewWindowRequestedEventArgs::get_Handled(BOOL* handled) {
    logCall("ICoreWebView2NewWindowRequestedEventArgs::get_Handled", {{"value", m_handled}});
    if (handled == nullptr) {
        return E_POINTER;
    }
    *handled = m_handled;
    return S_OK;
}

HRESULT NewWindowRequestedEventArgs::get_IsUserInitiated(BOOL* isUserInitiated) {
    const bool value = m_userInitiated == UserInitiated::Yes;
    logCall("ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated", {{"value", value}});
    if (isUserInitiated == nullptr) {
        return E_POINTER;
    }
    *isUserInitiated = value;
    return S_OK;
}

HRESULT NewWindowRequestedEventArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    logCall("ICoreWebView2NewWindowRequestedEventArgs::GetDeferral");
    // A deferral taken here holds back the callback that ScriptRunner::newWindow gave the gate, so
    // the host can still answer after its handler has returned.
    return m_gate.take(deferral);
}

// The parameter is unnamed because nothing is written through it; a caller has to go by the
// HRESULT.
HRESULT NewWindowRequestedEventArgs::get_WindowFeatures(ICoreWebView2WindowFeatures**) {
    return notImplemented("ICoreWebView2NewWindowRequestedEventArgs::get_WindowFeatures");
}

} // namespace launcher::test::standin
