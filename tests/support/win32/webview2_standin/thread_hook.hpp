// A Windows hook of the UI thread's own (SetWindowsHookEx for the calling thread), set once and
// removed before the DLL that holds its procedure unloads.
#pragma once

#include <windows.h>

namespace launcher::test::standin {

class ThreadHook {
public:
    constexpr ThreadHook(int kind, HOOKPROC procedure) : m_kind(kind), m_procedure(procedure) {}

    void set() {
        if (m_hook == nullptr) {
            m_hook = SetWindowsHookExW(m_kind, m_procedure, nullptr, GetCurrentThreadId());
        }
    }
    void remove() {
        if (m_hook != nullptr) {
            UnhookWindowsHookEx(m_hook);
            m_hook = nullptr;
        }
    }
    // What the procedure returns: the next hook's answer.
    LRESULT next(int code, WPARAM wParam, LPARAM lParam) const {
        return CallNextHookEx(m_hook, code, wParam, lParam);
    }

private:
    int m_kind;
    HOOKPROC m_procedure;
    HHOOK m_hook = nullptr;
};

} // namespace launcher::test::standin
