#include "support/win32/webview2_standin/dispatcher.hpp"

#include "support/win32/webview2_standin/handler_scope.hpp"
#include "support/win32/webview2_standin/pointer_watch.hpp"

namespace launcher::test::standin {
namespace {

constexpr wchar_t kDispatcherClass[] = L"TarvelWebView2StandInDispatcher";
constexpr UINT kRunTask = WM_APP + 1;

} // namespace

std::unique_ptr<Dispatcher> Dispatcher::create(HINSTANCE module) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kDispatcherClass;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    const HWND window =
        CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (window == nullptr) {
        UnregisterClassW(kDispatcherClass, module);
        return nullptr;
    }
    std::unique_ptr<Dispatcher> dispatcher(new Dispatcher(module, window));
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dispatcher.get()));
    watchForNestedLoops();
    watchPointer();
    return dispatcher;
}

Dispatcher::Dispatcher(HINSTANCE module, HWND window)
    : m_module(module), m_window(window), m_thread(GetCurrentThreadId()) {}

Dispatcher::~Dispatcher() {
    stopWatching();
    stopWatchingPointer();
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
    unregisterClass(m_module);
}

void Dispatcher::unregisterClass(HINSTANCE module) {
    UnregisterClassW(kDispatcherClass, module);
}

void Dispatcher::post(std::function<void()> task) {
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // Sent after the push: a message that came first could find the queue empty and leave the task
    // waiting.
    PostMessageW(m_window, kRunTask, 0, 0);
}

void Dispatcher::after(unsigned milliseconds, std::function<void()> task) {
    const UINT_PTR id = m_nextTimer++;
    m_timers.emplace(id, std::move(task));
    SetTimer(m_window, id, milliseconds, nullptr);
}

void Dispatcher::runOneTask() {
    std::function<void()> task;
    {
        // The lock ends before the task runs, because the task may itself call post, which takes
        // the same mutex.
        const std::lock_guard lock(m_mutex);
        if (m_tasks.empty()) {
            return;
        }
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    task();
}

void Dispatcher::runTimer(UINT_PTR id) {
    // A window timer repeats until killed, and each task is to run once.
    KillTimer(m_window, id);
    const auto timer = m_timers.find(id);
    if (timer == m_timers.end()) {
        return;
    }
    // Taken out of the map before it runs, so the task can add timers of its own.
    auto task = std::move(timer->second);
    m_timers.erase(timer);
    task();
}

LRESULT CALLBACK Dispatcher::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dispatcher = reinterpret_cast<Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (dispatcher != nullptr && message == kRunTask) {
        dispatcher->runOneTask();
        return 0;
    }
    if (dispatcher != nullptr && message == WM_TIMER) {
        dispatcher->runTimer(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace launcher::test::standin
