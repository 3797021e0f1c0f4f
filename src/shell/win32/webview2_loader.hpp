// WebView2Loader.dll, loaded at run time from the program's folder, so that a missing file gives the
// program's own message rather than the system's loader dialog; and the player's words for a runtime
// that cannot be used.
#pragma once

#include "webview2.hpp"

#include <expected>
#include <windows.h>

namespace launcher::shell::win32 {

enum class LoaderProblem { NoLoaderFile, NoRuntime };

struct WebView2Loader {
    using CreateEnvironment =
        HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    CreateEnvironment createEnvironment = nullptr;
};

// Loads the loader and checks that a runtime is installed. A test build loads the file named by
// LAUNCHER_TEST_WEBVIEW2_LOADER instead, when that is set (a stand-in runtime); a release has no
// such hook.
std::expected<WebView2Loader, LoaderProblem> loadWebView2();

// The player's words for each problem.
const char* problemText(LoaderProblem problem);

inline constexpr char cannotOpenWindowText[] =
    "Не удалось открыть окно лаунчера. Закройте все копии лаунчера и запустите его снова.";

// Why the web view of a window could not be made (a failed environment, controller or script
// registration, by the runtime's result), in the player's words. Only a missing runtime asks for an
// install; anything else (a user data folder the player may not write, an environment another copy
// of the launcher made with other options) asks for a new start.
const char* creationFailureText(HRESULT result);

} // namespace launcher::shell::win32
