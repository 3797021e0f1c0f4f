#include "runtime/main_thread.hpp"

#include <memory>
#include <windows.h>

namespace launcher::runtime {
namespace {

constexpr UINT runWorkMessage = WM_APP + 1;

// A message-only window of the main thread: its messages are handled by the thread's message loop,
// and unlike thread messages they are not lost while a modal loop runs (a window move, a message
// box). It is made during static initialisation, which runs on the main thread.
class MainThreadWindow {
public:
    MainThreadWindow() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &MainThreadWindow::procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TarvelMainThreadWork";
        RegisterClassExW(&windowClass);
        m_window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
    }

    void post(std::function<void()> work) const {
        auto* queued = new std::function<void()>(std::move(work));
        if (m_window == nullptr ||
            !PostMessageW(m_window, runWorkMessage, 0, reinterpret_cast<LPARAM>(queued))) {
            delete queued; // no loop will ever run it
        }
    }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == runWorkMessage) {
            const std::unique_ptr<std::function<void()>> work(
                reinterpret_cast<std::function<void()>*>(lParam));
            (*work)();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
};

const MainThreadWindow mainThreadWindow;

} // namespace

void postToMainThread(std::function<void()> work) {
    mainThreadWindow.post(std::move(work));
}

} // namespace launcher::runtime
