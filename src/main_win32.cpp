// The Windows program entry, a GUI-subsystem program without a console. Every start of the launcher
// checks for an update: a newer release is downloaded, verified and handed to its installer, which
// ends the program. The window needs a Windows web-view backend (WebView2), which this build does
// not have yet, so once the check has ended the program says so and ends: on standard error when
// its starter gave it one, else in a message box.
#include "config/launcher_config.hpp"
#include "encoding/utf16.hpp"
#include "net/http_client.hpp"
#include "platform/executable.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/wide_text.hpp"
#include "runtime/worker_pool.hpp"
#include "update/bundle_type.hpp"
#include "update/task_output.hpp"
#include "update/update_task.hpp"

#include <cstdio>
#include <future>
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

void say(const std::string& text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        launcher::update::writeLine(stderr, text);
    } else {
        const std::wstring wide = launcher::platform::toWide(*launcher::encoding::utf8ToUtf16(text));
        MessageBoxW(nullptr, wide.c_str(), L"Тарвель", MB_OK | MB_ICONERROR);
    }
}

// The start-up update task, waited for: a hand-over ends the process inside it.
void checkForUpdate() {
    using namespace launcher;
    const LauncherConfig& config = launcherConfig();
    net::HttpClient http;
    update::UpdateTaskInputs inputs{config.plugins.at("updater"),
                                    update::runningApplication(config.productName, config.version,
                                                               platform::commandLineArguments(),
                                                               platform::executablePath(), {})};
    update::UpdateTaskServices services{http, runtime::WorkerPool::shared(), update::systemInstallServices(),
                                        [](std::string_view line) { update::writeLine(stdout, line); },
                                        [](std::string_view line) { update::writeLine(stderr, line); }};
    std::promise<void> ended;
    update::spawnUpdateTask(std::move(inputs), std::move(services), [&ended] { ended.set_value(); });
    ended.get_future().wait();
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    launcher::platform::ensureStandardStreams();
    checkForUpdate();
    say(statement());
    return noWindowStatus;
}
