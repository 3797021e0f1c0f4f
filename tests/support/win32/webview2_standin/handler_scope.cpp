#include "support/win32/webview2_standin/handler_scope.hpp"

#include "support/win32/webview2_standin/call_log.hpp"
#include "support/win32/webview2_standin/thread_hook.hpp"

#include <cstdio>
#include <windows.h>

namespace launcher::test::standin {
namespace {

// The UI thread's: all objects of one load live on it.
const char* g_handler = nullptr;
bool g_reported = false;
LRESULT CALLBACK messageTaken(int code, WPARAM removal, LPARAM message);
ThreadHook g_takenMessageHook(WH_GETMESSAGE, messageTaken);

LRESULT CALLBACK messageTaken(int code, WPARAM removal, LPARAM message) {
    if (code == HC_ACTION && g_handler != nullptr && !g_reported) {
        g_reported = true;
        char name[16];
        std::snprintf(name, sizeof name, "0x%04X", reinterpret_cast<const MSG*>(message)->message);
        logEvent("nestedMessageLoop", {{"handler", g_handler}, {"message", name}});
    }
    return g_takenMessageHook.next(code, removal, message);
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
    g_takenMessageHook.set();
}

void stopWatching() {
    g_takenMessageHook.remove();
}

} // namespace launcher::test::standin
