// The arguments of the events that follow a navigation once it goes ahead: SourceChanged,
// ContentLoading and NavigationCompleted.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <cstdint>

namespace launcher::test::standin {

// A scoped enum takes no plain bool, so whoever makes the arguments has to write NewDocument::Yes
// or NewDocument::No.
enum class NewDocument : std::uint8_t { No, Yes };

// Carries the one flag, set at construction; there is no setter, so each handler of the event
// reads the same answer.
class SourceChangedEventArgs final
    : public ComObject<ICoreWebView2SourceChangedEventArgs, IID_ICoreWebView2SourceChangedEventArgs> {
public:
    explicit SourceChangedEventArgs(NewDocument newDocument)
        : ComObject("ICoreWebView2SourceChangedEventArgs"), m_newDocument(newDocument) {}

    HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override;

private:
    NewDocument m_newDocument;
};

// The id is returned just as it was handed in. A host can match this event with
// NavigationCompleted only if both objects are made with the same id.
class ContentLoadingEventArgs final
    : public ComObject<ICoreWebView2ContentLoadingEventArgs, IID_ICoreWebView2ContentLoadingEventArgs> {
public:
    explicit ContentLoadingEventArgs(UINT64 navigationId)
        : ComObject("ICoreWebView2ContentLoadingEventArgs"), m_navigationId(navigationId) {}

    HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override;

private:
    UINT64 m_navigationId;
};

// Holds the status but no separate success flag. get_IsSuccess works it out from the status, so
// the two answers cannot disagree.
class NavigationCompletedEventArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs,
                                                            IID_ICoreWebView2NavigationCompletedEventArgs> {
public:
    // OPERATION_CANCELED for a navigation a NavigationStarting handler cancelled, UNKNOWN for success.
    NavigationCompletedEventArgs(UINT64 navigationId, COREWEBVIEW2_WEB_ERROR_STATUS status)
        : ComObject("ICoreWebView2NavigationCompletedEventArgs"), m_navigationId(navigationId),
          m_status(status) {}

    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override;

private:
    UINT64 m_navigationId;
    // Any value but COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN makes get_IsSuccess answer FALSE.
    COREWEBVIEW2_WEB_ERROR_STATUS m_status;
};

} // namespace launcher::test::standin
