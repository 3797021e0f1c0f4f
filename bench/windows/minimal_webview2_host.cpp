// The least a WebView2 program does to show the built page: a window, the environment, a controller,
// the launcher's filter for its own origin and the page's files answered from memory through
// WebResourceRequested, then Navigate. Nothing else: the yardstick for the Windows program's own
// cost. The loader is the DLL that LAUNCHER_TEST_WEBVIEW2_LOADER names (the stand-in), else
// WebView2Loader.dll beside the program. With `--window-after-environment` the window is made only
// once the environment is there, as the launcher does, so that the window's own cost shows apart.
#include "bare_files.hpp"
#include "platform/win32/com_object.hpp"

#include <shlwapi.h>
#include <string>
#include <string_view>
#include <webview2.hpp>
#include <windows.h>

namespace {

using launcher::platform::win32::ComPointer;
using launcher::platform::win32::makeHandler;

constexpr std::wstring_view origin = L"http://tarvel.localhost";

using CreateEnvironment =
    HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// Shared by the callbacks, which hold it by reference, so it has to outlive the message loop in
// wWinMain. It fills in order: window and environment, then controller, then view. Members are
// released in reverse, the view first and the environment last.
struct Host {
    HWND window = nullptr;
    ComPointer<ICoreWebView2Environment> environment;
    ComPointer<ICoreWebView2Controller> controller;
    ComPointer<ICoreWebView2> view;
};

std::wstring loaderPath() {
    // On success the call returns the length without the terminator; for a value that does not fit
    // it returns the size needed, and for an unset one 0. The range check below therefore accepts
    // only a complete, non-empty value.
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(L"LAUNCHER_TEST_WEBVIEW2_LOADER", value, 32768);
    return length > 0 && length < 32768 ? std::wstring(value, length) : L"WebView2Loader.dll";
}

std::string_view contentType(std::string_view path) {
    if (path.ends_with(".js")) {
        return "text/javascript";
    }
    if (path.ends_with(".css")) {
        return "text/css";
    }
    if (path.ends_with(".woff2")) {
        return "font/woff2";
    }
    if (path.ends_with(".webp")) {
        return "image/webp";
    }
    // The fallback also covers the root path "/", which has no suffix to go by.
    return "text/html";
}

// The stored file for a request's URI on the program's origin, or none.
const bench::BareFile* storedFile(std::wstring_view uri) {
    if (!uri.starts_with(origin)) {
        return nullptr;
    }
    std::string path;
    for (const wchar_t c : uri.substr(origin.size())) {
        if (c == L'?' || c == L'#') {
            break;
        }
        path += static_cast<char>(c);
    }
    for (const bench::BareFile& file : bench::bareFiles()) {
        if (file.path == path) {
            return &file;
        }
    }
    return nullptr;
}

// Answers one intercepted request. Returning without put_Response leaves the request to WebView2's
// ordinary handling.
void serve(Host& host, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPointer<ICoreWebView2WebResourceRequest> request;
    args->get_Request(request.put());
    LPWSTR uri = nullptr;
    if (!request || FAILED(request->get_Uri(&uri))) {
        return;
    }
    const bench::BareFile* file = storedFile(uri);
    // get_Uri hands the string over to the caller. It can go here because the lookup result points
    // into the stored files, not into the URI.
    CoTaskMemFree(uri);
    ComPointer<IStream> body;
    std::wstring headers = L"Content-Type: ";
    if (file != nullptr) {
        // SHCreateMemStream copies the bytes and returns a reference that the caller owns, hence
        // adopt here and not the share used for callback arguments. For an unknown path the body
        // stays null and the answer is an empty 404.
        body = ComPointer<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(file->bytes.data()),
                                                            static_cast<UINT>(file->bytes.size())));
        for (const char c : contentType(file->path)) {
            headers += static_cast<wchar_t>(c);
        }
    } else {
        headers += L"text/plain";
    }
    ComPointer<ICoreWebView2WebResourceResponse> response;
    host.environment->CreateWebResourceResponse(body.get(), file != nullptr ? 200 : 404,
                                                file != nullptr ? L"OK" : L"Not Found", headers.c_str(),
                                                response.put());
    if (response) {
        args->put_Response(response.get());
    }
}

// Runs once the controller exists. The filter and the handler have to be in place before Navigate,
// or the request for the page itself would not reach serve.
void showPage(Host& host) {
    host.controller->get_CoreWebView2(host.view.put());
    if (!host.view) {
        PostQuitMessage(1);
        return;
    }
    const std::wstring filter = std::wstring(origin) + L"/*";
    host.view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EventRegistrationToken token{};
    host.view->add_WebResourceRequested(
        makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&host](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
                serve(host, args);
                return S_OK;
            })
            .get(),
        &token);
    // The controller does not follow the window by itself. The bounds are set once, to the whole
    // client area.
    RECT area{};
    GetClientRect(host.window, &area);
    host.controller->put_Bounds(area);
    host.controller->put_IsVisible(TRUE);
    host.view->Navigate((std::wstring(origin) + L"/").c_str());
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Closing the window ends the loop with exit code 0; the failed steps of the start post 1
    // instead.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// Called once per run, either before the loader is loaded or from the environment callback. Both
// callers check for a null result.
HWND makeWindow(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"MinimalWebView2Host";
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"Тарвель", WS_POPUP | WS_VISIBLE, 160, 90, 1280,
                           720, nullptr, nullptr, instance, nullptr);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    // WebView2 needs a single-threaded apartment with a message loop; its callbacks arrive on this
    // thread, so Host needs no lock.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool windowLate =
        std::wstring_view(commandLine).find(L"--window-after-environment") != std::wstring_view::npos;
    Host host;
    if (!windowLate) {
        host.window = makeWindow(instance);
    }
    const HMODULE loader = LoadLibraryExW(loaderPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // A missing export gives a null pointer that survives both casts, so the check below catches
    // it together with a loader that failed to load.
    const auto create = loader != nullptr
                            ? reinterpret_cast<CreateEnvironment>(reinterpret_cast<void (*)()>(
                                  GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")))
                            : nullptr;
    if ((host.window == nullptr && !windowLate) || create == nullptr) {
        return 1;
    }
    // The environment callback captures this handler by reference, so both stay locals of wWinMain
    // until the loop has ended.
    const auto controllerMade = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&host](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            if (FAILED(result) || controller == nullptr) {
                PostQuitMessage(1);
                return S_OK;
            }
            // The argument is only lent for the duration of the callback, so a reference is kept
            // for later use.
            host.controller = ComPointer<ICoreWebView2Controller>::share(controller);
            showPage(host);
            return S_OK;
        });
    const auto environmentMade = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&host, &controllerMade, instance](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            // True only with the late-window option, since an early window that failed has already
            // ended the program.
            if (host.window == nullptr) {
                host.window = makeWindow(instance);
            }
            if (FAILED(result) || environment == nullptr || host.window == nullptr) {
                PostQuitMessage(1);
                return S_OK;
            }
            // Kept because serve creates each response through the environment.
            host.environment = ComPointer<ICoreWebView2Environment>::share(environment);
            environment->CreateCoreWebView2Controller(host.window, controllerMade.get());
            return S_OK;
        });
    // Success only means that the creation has started; the result comes to environmentMade while
    // the loop below runs.
    if (FAILED(create(nullptr, nullptr, nullptr, environmentMade.get()))) {
        return 1;
    }
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, so comparing with 0 ends the loop in
    // both cases.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
