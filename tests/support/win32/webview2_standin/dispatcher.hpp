// The host's UI thread as the stand-in reaches it: a message-only window on that thread, so that
// completion handlers and scripted events arrive through the host's own message loop, one message
// each, as the runtime's do.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <windows.h>

namespace launcher::test::standin {

class Dispatcher {
public:
    // A dispatcher for the calling thread; null when no window can be made (no display under Wine).
    static std::unique_ptr<Dispatcher> create(HINSTANCE module);
    // On the thread that made it: its window goes, with every task still waiting.
    ~Dispatcher();

    // The window class, which outlives a dispatcher whose thread is gone (its window went with it).
    static void unregisterClass(HINSTANCE module);

    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    DWORD thread() const { return m_thread; }

    // Runs the task from the thread's message loop. Any thread may post.
    void post(std::function<void()> task);

    // Runs the task from the message loop once the time has passed (on the dispatcher's thread).
    void after(unsigned milliseconds, std::function<void()> task);

private:
    Dispatcher(HINSTANCE module, HWND window);
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runOneTask();
    void runTimer(UINT_PTR id);

    HINSTANCE m_module;
    HWND m_window;
    DWORD m_thread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    std::map<UINT_PTR, std::function<void()>> m_timers;
    UINT_PTR m_nextTimer = 1;
};

} // namespace launcher::test::standin
