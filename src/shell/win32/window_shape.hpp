// The window's outline: the page draws its panel with rounded corners on a transparent background,
// and the window is cut to that panel, so that its corners neither catch clicks nor show as squares
// where the runtime paints the background opaque.
#pragma once

#include <windows.h>

namespace launcher::shell::win32 {

// The corner radius of the page's panel (its `.container`), in CSS pixels; the two must agree.
inline constexpr int panelCornerRadius = 20;

// Cuts the window to a rectangle of its size with the panel's corners at `dpi`.
void fitToPanel(HWND window, UINT dpi);

} // namespace launcher::shell::win32
