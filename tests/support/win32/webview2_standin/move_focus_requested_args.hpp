// The arguments of MoveFocusRequested: the player tabs out of the page, which way; the host says
// whether it moved the focus itself.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/enum_names.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

namespace launcher::test::standin {

// The reason is fixed at construction, while the handled flag starts false and changes through
// put_Handled alone. The object thus carries the event to the host and the host's answer back.
class MoveFocusRequestedEventArgs final : public ComObject<ICoreWebView2MoveFocusRequestedEventArgs,
                                                           IID_ICoreWebView2MoveFocusRequestedEventArgs> {
public:
    explicit MoveFocusRequestedEventArgs(COREWEBVIEW2_MOVE_FOCUS_REASON reason)
        : ComObject("ICoreWebView2MoveFocusRequestedEventArgs"), m_reason(reason) {}

    bool handled() const { return m_handled; }

    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) override {
        // Logged before the pointer is checked, so a call with a null pointer also shows in the
        // log.
        logCall("ICoreWebView2MoveFocusRequestedEventArgs::get_Reason",
                {{"value", moveFocusReasonName(m_reason)}});
        if (reason == nullptr) {
            return E_POINTER;
        }
        *reason = m_reason;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        logCall("ICoreWebView2MoveFocusRequestedEventArgs::get_Handled", {{"value", m_handled}});
        if (handled == nullptr) {
            return E_POINTER;
        }
        *handled = m_handled;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        // BOOL is an int, so any nonzero value counts: after put_Handled(2) the flag is true and
        // get_Handled writes 1. The last call wins.
        m_handled = handled != FALSE;
        return logCall("ICoreWebView2MoveFocusRequestedEventArgs::put_Handled", {{"value", m_handled}});
    }

private:
    COREWEBVIEW2_MOVE_FOCUS_REASON m_reason;
    bool m_handled = false;
};

} // namespace launcher::test::standin
