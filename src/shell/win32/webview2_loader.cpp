#include "shell/win32/webview2_loader.hpp"

#include "build_settings.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace launcher::shell::win32 {
namespace {

using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

std::wstring moduleFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer's size means the path was cut off. A path of 300 characters
        // first returns 260 (MAX_PATH), the buffer doubles to 520, and the next call returns 300,
        // which fits.
        if (length < path.size()) {
            return std::filesystem::path(std::wstring(path.data(), length)).parent_path().wstring();
        }
        path.resize(path.size() * 2);
    }
}

std::wstring loaderPath() {
    if constexpr (build::testHooks) {
        std::vector<wchar_t> value(32768);
        const DWORD length = GetEnvironmentVariableW(L"LAUNCHER_TEST_WEBVIEW2_LOADER", value.data(),
                                                     static_cast<DWORD>(value.size()));
        // Zero means the variable is unset or empty. When the buffer is too small the call returns
        // the size it needs, so only a length below the buffer's size counts as a value.
        if (length > 0 && length < value.size()) {
            return std::wstring(value.data(), length);
        }
    }
    return moduleFolder() + L"\\WebView2Loader.dll";
}

// A DLL's function by name, as the type the caller knows it by (through the generic function
// pointer type, which converts to any other without a warning).
template <typename Function> Function exportedFunction(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

std::expected<WebView2Loader, LoaderProblem> loadWebView2() {
    // Only this file, by its full path: never one found elsewhere on the search path.
    const HMODULE module = LoadLibraryExW(loaderPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        return std::unexpected(LoaderProblem::NoLoaderFile);
    }
    const auto getVersion =
        exportedFunction<GetVersion>(module, "GetAvailableCoreWebView2BrowserVersionString");
    WebView2Loader loader;
    loader.createEnvironment = exportedFunction<WebView2Loader::CreateEnvironment>(
        module, "CreateCoreWebView2EnvironmentWithOptions");
    if (getVersion == nullptr || loader.createEnvironment == nullptr) {
        return std::unexpected(LoaderProblem::NoLoaderFile);
    }
    LPWSTR version = nullptr;
    const HRESULT found = getVersion(nullptr, &version);
    const bool installed = SUCCEEDED(found) && version != nullptr;
    CoTaskMemFree(version);
    if (!installed) {
        return std::unexpected(LoaderProblem::NoRuntime);
    }
    return loader;
}

const char* problemText(LoaderProblem problem) {
    switch (problem) {
    case LoaderProblem::NoLoaderFile:
        return "Не найден файл WebView2Loader.dll. Переустановите лаунчер.";
    case LoaderProblem::NoRuntime:
        return "Для работы лаунчера нужна среда Microsoft Edge WebView2 Runtime. Установите её с сайта "
               "Microsoft и запустите лаунчер снова.";
    }
    return "";
}

const char* creationFailureText(HRESULT result) {
    // What the runtime answers when it finds no installation.
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return problemText(LoaderProblem::NoRuntime);
    }
    return cannotOpenWindowText;
}

} // namespace launcher::shell::win32
