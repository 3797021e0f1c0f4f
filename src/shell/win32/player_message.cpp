#include "shell/win32/player_message.hpp"

#include "build_settings.hpp"
#include "platform/standard_streams.hpp"
#include "platform/win32/wide_text.hpp"

#include <windows.h>

namespace launcher::shell::win32 {

void tellPlayer(const char* text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        platform::writeStandardErrorLine(text);
    } else {
        platform::copyOutputLine(platform::OutputStream::Error, text); // the log still keeps it
    }
    if constexpr (build::testHooks) {
        // A test sees the text on standard error and must not wait for a click.
        if (GetEnvironmentVariableW(L"LAUNCHER_TEST_NO_MESSAGE_BOX", nullptr, 0) > 0) {
            return;
        }
    }
    // No owner: the box disables no window of the program, which can still be closed.
    MessageBoxW(nullptr, platform::utf8ToWide(text).c_str(), L"Тарвель", MB_OK | MB_ICONERROR);
}

} // namespace launcher::shell::win32
