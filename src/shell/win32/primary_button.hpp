// The mouse button that presses and drags: the left one, or the right one for a player who swapped
// them (the system's setting for left-handed use). The key-state functions read the physical
// buttons, so the choice is the program's to make.
#pragma once

#include <cstdint>
#include <windows.h>

namespace launcher::shell::win32 {

enum class ButtonsSwapped : std::uint8_t { No, Yes };

constexpr int primaryButtonKey(ButtonsSwapped swapped) {
    return swapped == ButtonsSwapped::Yes ? VK_RBUTTON : VK_LBUTTON;
}

// Whether the player holds the primary button down now.
inline bool primaryButtonDown() {
    const auto swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? ButtonsSwapped::Yes : ButtonsSwapped::No;
    return (GetAsyncKeyState(primaryButtonKey(swapped)) & 0x8000) != 0;
}

} // namespace launcher::shell::win32
