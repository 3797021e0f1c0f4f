#include "support/win32/webview2_standin/pointer_watch.hpp"

#include "support/win32/webview2_standin/call_log.hpp"

#include <windows.h>

namespace launcher::test::standin {
namespace {

// The UI thread's.
HHOOK g_sentMessageHook = nullptr;
HHOOK g_pressHook = nullptr;

LRESULT CALLBACK moveMessageSent(int code, WPARAM sentByThisThread, LPARAM sent) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(sent);
        if (message->message == WM_ENTERSIZEMOVE || message->message == WM_EXITSIZEMOVE) {
            logEvent("moveLoop", {{"entered", message->message == WM_ENTERSIZEMOVE}});
        }
    }
    return CallNextHookEx(g_sentMessageHook, code, sentByThisThread, sent);
}

LRESULT CALLBACK pressTaken(int code, WPARAM removal, LPARAM taken) {
    if (code == HC_ACTION && removal == PM_REMOVE) {
        const UINT message = reinterpret_cast<const MSG*>(taken)->message;
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
            logEvent("buttonDown", {{"button", message == WM_LBUTTONDOWN ? "left" : "right"}});
        }
    }
    return CallNextHookEx(g_pressHook, code, removal, taken);
}

} // namespace

void watchPointer() {
    if (g_sentMessageHook == nullptr) {
        g_sentMessageHook = SetWindowsHookExW(WH_CALLWNDPROC, moveMessageSent, nullptr, GetCurrentThreadId());
        g_pressHook = SetWindowsHookExW(WH_GETMESSAGE, pressTaken, nullptr, GetCurrentThreadId());
    }
}

void stopWatchingPointer() {
    if (g_sentMessageHook != nullptr) {
        UnhookWindowsHookEx(g_sentMessageHook);
        UnhookWindowsHookEx(g_pressHook);
        g_sentMessageHook = g_pressHook = nullptr;
    }
}

} // namespace launcher::test::standin
