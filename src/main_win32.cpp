// The Windows program entry, a GUI-subsystem program without a console. The window needs a
// Windows web-view backend (WebView2), which this build does not have, so the program says so and
// ends: on standard error when its starter gave it one, else in a message box.
#include "config/launcher_config.hpp"
#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"
#include "update/bundle_type.hpp"

#include <string>
#include <windows.h>

namespace {

constexpr int noWindowStatus = 1;

std::string statement() {
    const launcher::LauncherConfig& config = launcher::launcherConfig();
    return config.productName + " " + config.version + " (" +
           std::string(launcher::update::bundleTypeName(launcher::update::bundleType())) +
           "): эта сборка для Windows не может открыть окно — в ней нет веб-просмотра WebView2.";
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::string text = statement();
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const std::string line = text + "\n";
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } else {
        const std::wstring wide = launcher::platform::toWide(*launcher::encoding::utf8ToUtf16(text));
        MessageBoxW(nullptr, wide.c_str(), L"Тарвель", MB_OK | MB_ICONERROR);
    }
    return noWindowStatus;
}
