// The arguments of NewWindowRequested: the host handles the request or gives a web view for it.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/deferral.hpp"
#include "support/win32/webview2_standin/navigation_starting_args.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <string>

namespace launcher::test::standin {

// Has two sides: the host uses the COM methods, while the script runner uses the plain accessors,
// which write nothing to the call log.
class NewWindowRequestedEventArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs,
                                                           IID_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindowRequestedEventArgs(std::wstring uri, UserInitiated userInitiated)
        : ComObject("ICoreWebView2NewWindowRequestedEventArgs"), m_uri(std::move(uri)),
          m_userInitiated(userInitiated) {}

    // Returned by reference because the runner must register its callback with the same gate that
    // GetDeferral takes from. It does so after raising the event.
    DeferralGate& gate() { return m_gate; }
    bool handled() const { return m_handled; }
    // Independent of handled(): the host may set either, both or neither, and the runner logs the
    // two separately.
    bool hasNewWindow() const { return static_cast<bool>(m_newWindow); }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) override;

private:
    std::wstring m_uri;
    UserInitiated m_userInitiated;
    // Stays false when no handler answers, which the runner logs as "handled": false.
    bool m_handled = false;
    ComPointer<ICoreWebView2> m_newWindow;
    // Lives inside the arguments, so whoever waits on it has to keep them alive; the runner's
    // callback does this by capturing a ComPointer to them.
    DeferralGate m_gate;
};

} // namespace launcher::test::standin
