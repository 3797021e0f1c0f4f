// Why the web view of a window could not be made, in the player's words. Only a missing runtime
// asks for an install; anything else (a user data folder the player may not write, an environment
// another copy of the launcher made with other options) asks for a new start.
#pragma once

#include <windows.h>

namespace launcher::shell::win32 {

inline constexpr char cannotOpenWindowText[] =
    "Не удалось открыть окно лаунчера. Закройте все копии лаунчера и запустите его снова.";

// The text for a failed environment, controller or script registration, by the runtime's result.
const char* creationFailureText(HRESULT result);

} // namespace launcher::shell::win32
