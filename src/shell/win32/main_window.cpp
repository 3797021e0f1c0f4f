#include "shell/win32/main_window.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"
#include "shell/win32/primary_button.hpp"
#include "shell/win32/window_shape.hpp"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace launcher::shell::win32 {
namespace {

constexpr wchar_t windowClassName[] = L"TarvelMainWindow";
constexpr UINT defaultDpi = 96;
// A drag the page asked for, started from the window's own message loop.
constexpr UINT startDragMessage = WM_APP + 0x28;

// The 32 × 32 RGBA picture as an icon: a 32-bit colour bitmap in BGRA with its alpha, and an
// all-visible mask.
HICON makeIcon(WindowIcon rgba) {
    constexpr int side = 32;
    if (rgba.size() != side * side * 4) {
        return nullptr;
    }
    std::vector<std::uint8_t> bgra(rgba.begin(), rgba.end());
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        std::swap(bgra[i], bgra[i + 2]);
    }
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = side;
    header.bV5Height = -side; // top row first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) {
        return nullptr;
    }
    std::memcpy(bits, bgra.data(), bgra.size());
    const HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    const HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

void registerWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = DefWindowProcW; // replaced per window at creation
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
        windowClass.lpszClassName = windowClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

LONG scaled(double logical, UINT dpi) {
    return static_cast<LONG>(std::lround(logical * dpi / defaultDpi));
}

} // namespace

MainWindow::MainWindow(const WindowSpec& definition, WindowIcon icon, std::function<void(RECT)> onResize,
                       std::function<void()> onDestroyed)
    : m_definition(definition), m_onResize(std::move(onResize)), m_onDestroyed(std::move(onDestroyed)) {
    registerWindowClass();
    // A popup has no caption, sizing frame or shadow; the system menu and the minimise box keep
    // minimise and close on the taskbar button. No maximise box: the window is not maximisable.
    DWORD style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN;
    if (definition.minimizable) {
        style |= WS_MINIMIZEBOX;
    }
    // No redirection surface: where the web view paints nothing (its background is transparent),
    // nothing of this window is drawn and the desktop shows.
    DWORD extendedStyle = WS_EX_APPWINDOW;
    if (definition.transparent) {
        extendedStyle |= WS_EX_NOREDIRECTIONBITMAP;
    }
    m_window = CreateWindowExW(extendedStyle, windowClassName, platform::utf8ToWide(definition.title).c_str(),
                               style, CW_USEDEFAULT, CW_USEDEFAULT, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (m_window == nullptr) {
        return;
    }
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::procedure));
    if (!definition.closable) {
        EnableMenuItem(GetSystemMenu(m_window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    m_icon = makeIcon(icon);
    if (m_icon != nullptr) {
        SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    }
    placeForDpi(GetDpiForWindow(m_window));
}

MainWindow::~MainWindow() {
    if (m_window != nullptr) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_icon != nullptr) {
        DestroyIcon(m_icon);
    }
}

void MainWindow::placeForDpi(UINT dpi) {
    const LONG width = scaled(m_definition.width, dpi);
    const LONG height = scaled(m_definition.height, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    LONG left = work.left;
    LONG top = work.top;
    if (m_definition.center) {
        left = work.left + (work.right - work.left - width) / 2;
        top = work.top + (work.bottom - work.top - height) / 2;
    }
    // A popup's client area is its whole window.
    SetWindowPos(m_window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_definition.transparent) {
        fitToPanel(m_window, dpi);
    }
}

RECT MainWindow::clientArea() const {
    RECT area{};
    GetClientRect(m_window, &area);
    return area;
}

void MainWindow::show() {
    if (!m_definition.visible) {
        return;
    }
    ShowWindow(m_window, m_definition.focus ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (m_definition.focus) {
        SetForegroundWindow(m_window);
    }
}

void MainWindow::minimize() {
    ShowWindow(m_window, SW_MINIMIZE);
}

void MainWindow::close() {
    PostMessageW(m_window, WM_CLOSE, 0, 0);
}

void MainWindow::startDragging() {
    // The request comes inside the runtime's message event, which must return before a loop of the
    // window's own runs: the move loop waits for the window's next turn.
    PostMessageW(m_window, startDragMessage, 0, 0);
}

void MainWindow::dragWithPrimaryButton() {
    // The page saw the press; the web view holds the mouse. While the button is still down, the
    // system's own move loop takes over from where the pointer is.
    if (!primaryButtonDown()) {
        return;
    }
    ReleaseCapture();
    SendMessageW(m_window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void MainWindow::changed(WindowChange change) const {
    if (m_onChange) {
        m_onChange(change);
    }
}

void MainWindow::toggleMaximize() {
    // The window settings decide: a window that is not maximisable ignores the request.
    if (!m_definition.maximizable || !m_definition.resizable) {
        return;
    }
    ShowWindow(m_window, IsZoomed(m_window) ? SW_RESTORE : SW_MAXIMIZE);
}

void MainWindow::setDecorations(bool decorated) {
    // The window has no system frame to show; the page draws its own title bar.
    m_definition.decorations = decorated;
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(window, message, wParam, lParam);
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DPICHANGED: {
        // Keep the logical size on a monitor of another scale: the system's suggestion is the
        // same logical rectangle at the new scale.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (m_definition.transparent) {
            fitToPanel(window, HIWORD(wParam));
        }
        return 0;
    }
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            m_minimized = true;
            changed(WindowChange::Minimized);
            return 0;
        }
        if (std::exchange(m_minimized, false)) {
            changed(WindowChange::Restored);
        }
        if (m_onResize) {
            m_onResize(clientArea());
        }
        return 0;
    case WM_MOVE:
    case WM_MOVING:
        // Popups of the page (suggestions, the input method's) are placed from where the runtime
        // last heard the window was.
        changed(WindowChange::Moved);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_ACTIVATE: {
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
            changed(WindowChange::Activated);
        }
        return result;
    }
    case WM_SETFOCUS:
        // Keys go to the page, not to the window around it.
        changed(WindowChange::FocusReceived);
        return 0;
    case startDragMessage:
        dragWithPrimaryButton();
        return 0;
    case WM_CLOSE:
        if (m_definition.closable) {
            DestroyWindow(m_window);
        }
        return 0;
    case WM_DESTROY: {
        // The callback may delete this object: nothing of it is touched afterwards, and the
        // window's last messages no longer reach it.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        m_window = nullptr;
        const std::function<void()> destroyed = std::exchange(m_onDestroyed, nullptr);
        if (destroyed) {
            destroyed();
        }
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace launcher::shell::win32
