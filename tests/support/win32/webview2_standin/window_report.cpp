#include "support/win32/webview2_standin/window_report.hpp"

#include "support/win32/webview2_standin/text.hpp"

#include <algorithm>
#include <string>

namespace launcher::test::standin {
namespace {

// GetDpiForWindow where the system has it (Windows 10 and Wine); else the screen's DPI.
unsigned windowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up at run time so the program still loads where user32.dll lacks the export. The step
    // through void* keeps compilers from warning about the function type cast.
    const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr) {
        return getDpiForWindow(window);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<unsigned>(dpi);
}

// An icon the window answers WM_GETICON with, or its class's.
bool hasIcon(HWND window, WPARAM size, int classIndex) {
    return SendMessageW(window, WM_GETICON, size, 0) != 0 || GetClassLongPtrW(window, classIndex) != 0;
}

std::string title(HWND window) {
    // The length leaves out the terminator that GetWindowTextW counts: a title of 6 characters
    // needs a buffer of 7, then shrinks to the 6 copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return utf8(text);
}

// The window's region: null without one; else its bounds and how many pixels of the top left
// corner it leaves out (a rounded corner of radius r leaves out r² (1 - π / 4)).
nlohmann::json describeRegion(HWND window) {
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    nlohmann::json described = nullptr;
    if (GetWindowRgn(window, region) != ERROR) {
        RECT bounds{};
        GetRgnBox(region, &bounds);
        const int side = std::min(bounds.right, bounds.bottom) / 2;
        int leftOut = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                leftOut += PtInRegion(region, x, y) == FALSE ? 1 : 0;
            }
        }
        described = {{"bounds", jsonRectangle(bounds)}, {"cornerLeftOut", leftOut}};
    }
    DeleteObject(region);
    return described;
}

} // namespace

nlohmann::json describeWindow(HWND window) {
    if (!IsWindow(window)) {
        return {{"exists", false}};
    }
    RECT client{};
    GetClientRect(window, &client);
    RECT rect{};
    GetWindowRect(window, &rect);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return {{"style", static_cast<std::uint32_t>(GetWindowLongPtrW(window, GWL_STYLE))},
            {"exStyle", static_cast<std::uint32_t>(GetWindowLongPtrW(window, GWL_EXSTYLE))},
            {"client", {client.right - client.left, client.bottom - client.top}},
            {"rect", jsonRectangle(rect)},
            {"title", title(window)},
            {"iconic", IsIconic(window) != FALSE},
            {"visible", IsWindowVisible(window) != FALSE},
            {"dpi", windowDpi(window)},
            {"workArea", jsonRectangle(monitor.rcWork)},
            {"bigIcon", hasIcon(window, ICON_BIG, GCLP_HICON)},
            {"smallIcon", hasIcon(window, ICON_SMALL, GCLP_HICONSM)},
            {"foreground", GetForegroundWindow() == window},
            {"region", describeRegion(window)}};
}

} // namespace launcher::test::standin
