#include "support/win32/webview2_standin/handler_scope.hpp"

#include "support/win32/webview2_standin/call_log.hpp"

#include <cstdio>
#include <windows.h>

namespace launcher::test::standin {
namespace {

// The UI thread's: all objects of one load live on it.
const char* g_handler = nullptr;
bool g_reported = false;
HHOOK g_takenMessageHook = nullptr;

LRESULT CALLBACK messageTaken(int code, WPARAM removal, LPARAM message) {
    if (code == HC_ACTION && g_handler != nullptr && !g_reported) {
        g_reported = true;
        char name[16];
        std::snprintf(name, sizeof name, "0x%04X", reinterpret_cast<const MSG*>(message)->message);
        logEvent("nestedMessageLoop", {{"handler", g_handler}, {"message", name}});
    }
    return CallNextHookEx(g_takenMessageHook, code, removal, message);
}

} // namespace

HandlerScope::HandlerScope(const char* handler) : m_outer(g_handler), m_outerReported(g_reported) {
    g_handler = handler;
    g_reported = false;
}

HandlerScope::~HandlerScope() {
    g_handler = m_outer;
    g_reported = m_outerReported;
}

void watchForNestedLoops() {
    if (g_takenMessageHook == nullptr) {
        g_takenMessageHook = SetWindowsHookExW(WH_GETMESSAGE, messageTaken, nullptr, GetCurrentThreadId());
    }
}

void stopWatching() {
    if (g_takenMessageHook != nullptr) {
        UnhookWindowsHookEx(g_takenMessageHook);
        g_takenMessageHook = nullptr;
    }
}

} // namespace launcher::test::standin
