// The arguments of ProcessFailed: which process failed.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/enum_names.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

namespace launcher::test::standin {

// Only reports: it has no setter and no deferral, so the runner reads nothing back from it after
// raising the event.
class ProcessFailedEventArgs final
    : public ComObject<ICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedEventArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
        : ComObject("ICoreWebView2ProcessFailedEventArgs"), m_kind(kind) {}

    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        // The log gets the kind by name while the host gets the enum value. Logging comes before
        // the null check, so a call that returns E_POINTER is recorded too.
        logCall("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind",
                {{"value", processFailedKindName(m_kind)}});
        if (kind == nullptr) {
            return E_POINTER;
        }
        *kind = m_kind;
        return S_OK;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

} // namespace launcher::test::standin
