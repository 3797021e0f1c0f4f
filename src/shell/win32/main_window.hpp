// One top-level Win32 window for a web view, built from a `WindowSpec`: no system frame or shadow,
// its client area the WindowSpec's size in logical pixels times its monitor's scale, centred.
#pragma once

#include "shell/shell.hpp"

#include <cstdint>
#include <functional>
#include <windows.h>

namespace launcher::shell::win32 {

// What the window tells its web view about itself.
enum class WindowChange : std::uint8_t { Moved, Minimized, Restored, Activated, FocusReceived };

class MainWindow final : public WindowControls {
public:
    // `onResize` gets the new client rectangle; `onDestroyed` runs once, when the window is gone.
    MainWindow(const WindowSpec& definition, WindowIcon icon, std::function<void(RECT)> onResize,
               std::function<void()> onDestroyed);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override;

    const std::string& label() const override { return m_definition.label; }
    void minimize() override;
    void close() override;
    void startDragging() override;
    void toggleMaximize() override;
    void setDecorations(bool decorated) override;

    HWND handle() const { return m_window; }
    RECT clientArea() const;
    void show();
    // One listener at a time; an empty function removes it.
    void onChange(std::function<void(WindowChange)> listener) { m_onChange = std::move(listener); }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void placeForDpi(UINT dpi);
    void changed(WindowChange change) const;
    void dragWithPrimaryButton();

    WindowSpec m_definition;
    HWND m_window = nullptr;
    HICON m_icon = nullptr;
    std::function<void(RECT)> m_onResize;
    std::function<void()> m_onDestroyed;
    std::function<void(WindowChange)> m_onChange;
    bool m_minimized = false;
};

} // namespace launcher::shell::win32
