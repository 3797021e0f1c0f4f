#include "build_settings.hpp"
#include "encoding/utf16.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/win32/com_object.hpp"
#include "platform/win32/wide_text.hpp"
#include "runtime/main_thread.hpp"
#include "shell/shell.hpp"
#include "shell/win32/environment_options.hpp"
#include "shell/win32/main_window.hpp"
#include "shell/win32/player_message.hpp"
#include "shell/win32/web_view.hpp"
#include "shell/win32/webview2_loader.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace launcher::shell {
namespace win32 {

using platform::win32::makeHandler;

namespace {

// Members are destroyed in reverse order, so the view goes before the window it was built on. The
// view stays null until its controller arrives.
struct OpenWindow {
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WebView> view;
};

struct ShellState {
    const LauncherConfig& config;
    ShellHooks hooks;
    std::vector<std::unique_ptr<OpenWindow>> windows;
    std::size_t viewsToCome = 0; // windows opened at start whose web view is not made yet
    int status = 0;
};

ShellState* runningShell = nullptr; // the one message loop of the process; main thread only

std::string startUrl(const LauncherConfig& config) {
    // A release build ignores devUrl and starts at the root of the asset origin.
    if constexpr (build::developmentBuild) {
        return config.devUrl;
    }
    return std::string(assetOrigin()) + "/";
}

void removeWindow(ShellState& state, OpenWindow* gone) {
    // Erasing the entry destroys its view and window. After the last one, the quit message ends
    // the loop in runShell.
    std::erase_if(state.windows, [gone](const auto& open) { return open.get() == gone; });
    if (state.windows.empty()) {
        PostQuitMessage(0);
    }
}

// A window without its web view shows nothing the player could use: the program ends, with the
// message and a failure status. The message box waits for the window's own message loop: the
// failure comes inside the runtime's completion handlers, which must not run a loop of their own.
void failWithoutView(ShellState& state, OpenWindow& opened, HRESULT result) {
    state.status = 1;
    const char* text = creationFailureText(result);
    const HWND window = opened.window->handle();
    runtime::postToMainThread([text, window] {
        tellPlayer(text);
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
}

// The setup hook runs once every window opened at start shows its page, and never when one cannot.
void viewMade(ShellState& state) {
    // With two windows the count stands at 2 when the first controller arrives, drops to 1, then
    // to 0, and only that last step posts the hook.
    if (--state.viewsToCome == 0 && state.status == 0 && state.hooks.onReady) {
        runtime::postToMainThread(state.hooks.onReady);
    }
}

void openWindow(ShellState& state, ICoreWebView2Environment* environment, const WindowSpec& definition) {
    auto open = std::make_unique<OpenWindow>();
    OpenWindow* opened = open.get();
    opened->window = std::make_unique<MainWindow>(
        definition, state.config.defaultWindowIcon,
        [opened](RECT area) {
            if (opened->view) {
                opened->view->resize(area);
            }
        },
        [&state, opened] {
            // Leave the destroy message first: the window object is still on the stack.
            runtime::postToMainThread([&state, opened] { removeWindow(state, opened); });
        });
    if (opened->window->handle() == nullptr) {
        return;
    }
    state.windows.push_back(std::move(open));
    auto environmentPointer = ComPointer<ICoreWebView2Environment>::share(environment);
    auto created = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&state, opened, environmentPointer](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            const bool stillOpen = std::any_of(state.windows.begin(), state.windows.end(),
                                               [opened](const auto& other) { return other.get() == opened; });
            if (!stillOpen) {
                return S_OK;
            }
            if (FAILED(result) || controller == nullptr) {
                failWithoutView(state, *opened, FAILED(result) ? result : E_UNEXPECTED);
                return S_OK;
            }
            // A view whose scripts cannot be added has no bridge: as good as no view.
            opened->view = std::make_unique<WebView>(
                environmentPointer, ComPointer<ICoreWebView2Controller>::share(controller), *opened->window,
                state.hooks, allowedPageOrigins(state.config), startUrl(state.config),
                [&state, opened](bool started) {
                    if (started) {
                        viewMade(state);
                    } else {
                        // Scripts the runtime would not add: not a missing runtime.
                        failWithoutView(state, *opened, E_FAIL);
                    }
                });
            return S_OK;
        });
    opened->window->show();
    ++state.viewsToCome;
    if (const HRESULT started =
            environment->CreateCoreWebView2Controller(opened->window->handle(), created.get());
        FAILED(started)) {
        failWithoutView(state, *opened, started);
    }
}

} // namespace
} // namespace win32

// The running shell owns the returned window, so the pointer goes bad once that window is removed.
// Null when no shell is running or no label matches.
WindowControls* findWindow(std::string_view label) {
    if (win32::runningShell == nullptr) {
        return nullptr;
    }
    for (const auto& open : win32::runningShell->windows) {
        if (open->window->label() == label) {
            return open->window.get();
        }
    }
    return nullptr;
}

void sendPageEvent(std::string_view windowLabel, std::string_view name, std::string_view detailJson) {
    if (win32::runningShell == nullptr) {
        return;
    }
    for (const auto& open : win32::runningShell->windows) {
        // An event for a window whose view is not made yet is dropped, not queued.
        if (open->window->label() == windowLabel && open->view) {
            open->view->sendPageEvent(name, detailJson);
        }
    }
}

int runShell(const LauncherConfig& config, ShellHooks hooks, int /*argc*/, char** /*argv*/) {
    using namespace win32;
    const auto loader = loadWebView2();
    if (!loader) {
        tellPlayer(problemText(loader.error()));
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ShellState state{.config = config, .hooks = std::move(hooks), .windows = {}};
    runningShell = &state;

    // An ordinary persistent profile in the per-user application folder.
    const auto dataFolder = platform::applicationDataFolder(config.identifier);
    const std::wstring userData = dataFolder ? dataFolder->wstring() : std::wstring();
    // Transparent from the first frame: the property set later would leave a white flash.
    if (pageBackground().A == 0) {
        platform::setLauncherVariable("WEBVIEW2_DEFAULT_BACKGROUND_COLOR", "0",
                                      platform::UserValue::Replaced);
    }
    if (state.hooks.onStarting) {
        state.hooks.onStarting();
    }
    auto created = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&state](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (FAILED(result) || environment == nullptr) {
                // Told from the message loop, once this handler has returned (see failWithoutView).
                state.status = 1;
                const char* text = creationFailureText(FAILED(result) ? result : E_UNEXPECTED);
                runtime::postToMainThread([text] {
                    tellPlayer(text);
                    PostQuitMessage(1);
                });
                return S_OK;
            }
            for (const WindowSpec& definition : state.config.windows) {
                if (definition.create) {
                    openWindow(state, environment, definition);
                }
            }
            if (state.windows.empty()) {
                PostQuitMessage(0);
            }
            return S_OK;
        });
    const HRESULT started = loader->createEnvironment(nullptr, userData.empty() ? nullptr : userData.c_str(),
                                                      makeEnvironmentOptions().get(), created.get());
    if (FAILED(started)) {
        tellPlayer(creationFailureText(started));
        runningShell = nullptr;
        return 1;
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    state.windows.clear();
    runningShell = nullptr;
    return state.status;
}

} // namespace launcher::shell
