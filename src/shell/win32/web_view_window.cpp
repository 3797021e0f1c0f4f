// How the web view follows its window: hidden while the window is minimised (the runtime then
// lowers its work), told when the window moves, and given the keyboard focus whenever the window
// gets it, so that keys reach the page without a click.
#include "platform/win32/com_object.hpp"
#include "shell/win32/web_view.hpp"

namespace launcher::shell::win32 {

using platform::win32::makeHandler;

void WebView::followWindow() {
    ComPointer<ICoreWebView2Controller> controller = m_controller;
    m_window.onChange([controller](WindowChange change) {
        switch (change) {
        case WindowChange::Moved:
            controller->NotifyParentWindowPositionChanged();
            break;
        case WindowChange::Minimized:
            controller->put_IsVisible(FALSE);
            break;
        case WindowChange::Restored:
            controller->put_IsVisible(TRUE);
            break;
        case WindowChange::Activated:
        case WindowChange::FocusReceived:
            controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            break;
        }
    });
    // Tab past the page's last control (or Shift+Tab past its first): the window has nothing else
    // to focus, so the focus comes round into the page again, at its other end.
    auto moveFocusRequested = makeHandler<ICoreWebView2MoveFocusRequestedEventHandler>(
        [](ICoreWebView2Controller* sender, ICoreWebView2MoveFocusRequestedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_MOVE_FOCUS_REASON reason{};
            if (args == nullptr || FAILED(args->get_Reason(&reason))) {
                return S_OK;
            }
            if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT ||
                reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS) {
                sender->MoveFocus(reason);
                args->put_Handled(TRUE);
            }
            return S_OK;
        });
    EventRegistrationToken token{};
    m_controller->add_MoveFocusRequested(moveFocusRequested.get(), &token);
    m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

} // namespace launcher::shell::win32
