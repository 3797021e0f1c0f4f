/*
 * Runs one piece of work to completion on a new Win32 thread with a caller-chosen stack size, and
 * measures the current thread's stack. The caller blocks until the work returns, so the work is
 * passed by address, not copied. A thread that cannot be started comes back as the system's error
 * text.
 */
#include "runtime/threads.hpp"

#include <windows.h>

namespace launcher::runtime {

namespace {

DWORD WINAPI runWork(LPVOID argument) {
    (*static_cast<const std::function<void()>*>(argument))();
    return 0;
}

std::string systemErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The text is copied because the system's buffer is freed next; with no text for code 1234,
    // say, the result is "error 1234".
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

} // namespace

// Threads stay unnamed on Windows: the names serve what reads /proc/<pid>/task/*/comm on Linux
// (process monitors, the idle and soak benchmarks).
void nameCurrentThread(const char* /*name*/) {}

std::expected<void, std::string> runOnThreadWithStack(std::size_t stackSize,
                                                      const std::function<void()>& work) {
    // Without the reservation flag, stackSize would set the initially committed size instead of
    // the reserved one.
    HANDLE thread = CreateThread(nullptr, stackSize, runWork, const_cast<std::function<void()>*>(&work),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return std::unexpected(systemErrorText(GetLastError()));
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

std::size_t currentThreadStackSize() {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
}

} // namespace launcher::runtime
