/*
 * Logs mouse presses and the start and end of the system's move loop through two message hooks.
 * One sees messages sent to a window, the other those taken from the queue, and both pass
 * everything on unchanged.
 */
#include "support/win32/webview2_standin/pointer_watch.hpp"

#include "support/win32/webview2_standin/call_log.hpp"
#include "support/win32/webview2_standin/thread_hook.hpp"

#include <windows.h>

namespace launcher::test::standin {
namespace {

// Declared ahead because the hook objects need these addresses, while the procedures call next()
// on the hook objects.
LRESULT CALLBACK moveMessageSent(int code, WPARAM sentByThisThread, LPARAM sent);
LRESULT CALLBACK pressTaken(int code, WPARAM removal, LPARAM taken);
// The UI thread's.
ThreadHook g_sentMessageHook(WH_CALLWNDPROC, moveMessageSent);
ThreadHook g_pressHook(WH_GETMESSAGE, pressTaken);

LRESULT CALLBACK moveMessageSent(int code, WPARAM sentByThisThread, LPARAM sent) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(sent);
        // The system sends these two straight to the window procedure, so the queue hook would not
        // see them.
        if (message->message == WM_ENTERSIZEMOVE || message->message == WM_EXITSIZEMOVE) {
            logEvent("moveLoop", {{"entered", message->message == WM_ENTERSIZEMOVE}});
        }
    }
    return g_sentMessageHook.next(code, sentByThisThread, sent);
}

LRESULT CALLBACK pressTaken(int code, WPARAM removal, LPARAM taken) {
    // A peek that leaves the press in the queue shows it here too; counting removals alone logs it
    // once.
    if (code == HC_ACTION && removal == PM_REMOVE) {
        const UINT message = reinterpret_cast<const MSG*>(taken)->message;
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
            logEvent("buttonDown", {{"button", message == WM_LBUTTONDOWN ? "left" : "right"}});
        }
    }
    return g_pressHook.next(code, removal, taken);
}

} // namespace

void watchPointer() {
    g_sentMessageHook.set();
    g_pressHook.set();
}

void stopWatchingPointer() {
    g_sentMessageHook.remove();
    g_pressHook.remove();
}

} // namespace launcher::test::standin
