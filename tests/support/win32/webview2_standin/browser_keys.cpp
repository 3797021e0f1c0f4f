/*
 * Passes typed characters from the calling thread's message queue on to browser pages. Once
 * forwardKeysToPages() has set the hook, each character message taken from the queue is matched to
 * the web view behind its target window and given to that view's page, if it has one;
 * stopForwardingKeys() ends this.
 */
#include "support/win32/webview2_standin/browser_keys.hpp"

#include "support/win32/webview2_standin/browser_page.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/thread_hook.hpp"
#include "support/win32/webview2_standin/web_view.hpp"

#include <string>
#include <windows.h>

namespace launcher::test::standin {
namespace {

LRESULT CALLBACK characterTaken(int code, WPARAM removal, LPARAM taken);
ThreadHook g_keyHook(WH_GETMESSAGE, characterTaken); // the UI thread's

// The web view whose view window `window` is; null for any other window.
WebView* webViewOf(HWND window) {
    wchar_t className[64]{};
    GetClassNameW(window, className, 64);
    // The class is checked first because another window's user data is not a WebView pointer.
    if (std::wstring(className) != StandIn::instance().viewWindowClass()) {
        return nullptr;
    }
    return reinterpret_cast<WebView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK characterTaken(int code, WPARAM removal, LPARAM taken) {
    const auto* message = reinterpret_cast<const MSG*>(taken);
    // A message that is only peeked at passes the hook again when it is removed, so PM_REMOVE
    // keeps a character from being typed twice.
    if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_CHAR) {
        if (WebView* webView = webViewOf(message->hwnd)) {
            if (BrowserPage* page = webView->browserPage()) {
                page->type(std::wstring(1, static_cast<wchar_t>(message->wParam)));
            }
        }
    }
    return g_keyHook.next(code, removal, taken);
}

} // namespace

void forwardKeysToPages() {
    g_keyHook.set();
}

void stopForwardingKeys() {
    g_keyHook.remove();
}

} // namespace launcher::test::standin
