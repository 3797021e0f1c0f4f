#include "shell/win32/window_shape.hpp"

#include <cmath>

namespace launcher::shell::win32 {

void fitToPanel(HWND window, UINT dpi) {
    RECT area{};
    GetWindowRect(window, &area);
    const int diameter =
        static_cast<int>(std::lround(2.0 * panelCornerRadius * dpi / USER_DEFAULT_SCREEN_DPI));
    // The region excludes its right and bottom edges.
    const HRGN region =
        CreateRoundRectRgn(0, 0, area.right - area.left + 1, area.bottom - area.top + 1, diameter, diameter);
    // The system owns the region from now on, and frees the one it replaces.
    if (region != nullptr && SetWindowRgn(window, region, TRUE) == 0) {
        DeleteObject(region);
    }
}

} // namespace launcher::shell::win32
