#include "standin_session.hpp"

#include "platform/win32/com_object.hpp"
#include "support/environment.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace launcher::test {
namespace {

using platform::win32::ComPointer;
using platform::win32::makeHandler;

constexpr wchar_t kWindowClass[] = L"TarvelStandInTestHost";

std::filesystem::path standInDll() {
    // A Linux path of the build tree; Wine reaches it through the drive of the working folder.
    return std::filesystem::absolute(WEBVIEW2_STANDIN_DLL);
}

constexpr UINT kRunUiTask = WM_APP + 1;

} // namespace

HWND StandInSession::createHostWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    // A second session in the same process finds the class already registered; that failure does
    // no harm, and a real one shows up as a null window below.
    RegisterClassExW(&windowClass);
    const HWND window = CreateWindowExW(0, kWindowClass, L"Тарвель", WS_OVERLAPPEDWINDOW, 40, 40, 900, 600,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        throw std::runtime_error("no window (is there an X display?)");
    }
    // Messages sent during CreateWindowExW come before this, when the pointer is still null, and
    // the window procedure passes them to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A big icon only, so the window step can tell the two apart.
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)))); // IDI_APPLICATION
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    return window;
}

LRESULT CALLBACK StandInSession::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* session = reinterpret_cast<StandInSession*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (session != nullptr && message == kRunUiTask && !session->m_uiTasks.empty()) {
        // The task leaves the queue before it runs, so it may post another or pump messages
        // without meeting itself again.
        auto task = std::move(session->m_uiTasks.front());
        session->m_uiTasks.pop_front();
        task();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The task is queued before its message is posted, one message for each task, so they run in
// order. The queue has no lock: call this on the window's own thread.
void StandInSession::postToUiThread(std::function<void()> task) {
    m_uiTasks.push_back(std::move(task));
    PostMessageW(m_window, kRunUiTask, 0, 0);
}

StandInLibrary::StandInLibrary(const std::filesystem::path& log,
                               const std::optional<std::filesystem::path>& script, Runtime runtime) {
    const ScopedVariable logVariable("TARVEL_WEBVIEW2_STANDIN_LOG", utf8(log));
    const ScopedVariable scriptVariable("TARVEL_WEBVIEW2_STANDIN_SCRIPT",
                                        script ? std::optional(utf8(*script)) : std::nullopt);
    const ScopedVariable noRuntimeVariable("TARVEL_WEBVIEW2_STANDIN_NO_RUNTIME",
                                           runtime == Runtime::Missing ? std::optional("1") : std::nullopt);
    // A DLL that is already loaded is not initialised again by LoadLibraryW, so an earlier
    // StandInLibrary must be gone before this one can pass new variables.
    m_module = LoadLibraryW(standInDll().c_str());
    if (m_module == nullptr) {
        throw std::runtime_error("cannot load " + utf8(standInDll()));
    }
    createEnvironment = reinterpret_cast<decltype(createEnvironment)>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "CreateCoreWebView2EnvironmentWithOptions")));
    browserVersion = reinterpret_cast<decltype(browserVersion)>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "GetAvailableCoreWebView2BrowserVersionString")));
}

StandInLibrary::~StandInLibrary() {
    FreeLibrary(m_module);
}

bool pumpMessagesUntil(const std::function<bool()>& done) {
    // GetMessageW blocks, so the deadline is looked at between messages; the 20 ms timer keeps a
    // quiet queue from holding that up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // A thread timer wakes the loop, so a condition met without a message of this thread is seen.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    bool reached = done();
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; either ends the loop with false.
    while (!reached && std::chrono::steady_clock::now() < deadline &&
           GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        reached = done();
    }
    KillTimer(nullptr, timer);
    return reached;
}

std::vector<nlohmann::json> readLog(const std::filesystem::path& log) {
    std::vector<nlohmann::json> lines;
    std::istringstream text(readFile(log));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

std::vector<nlohmann::json> events(const std::vector<nlohmann::json>& log, std::string_view name) {
    std::vector<nlohmann::json> found;
    for (const auto& line : log) {
        if (line.value("event", "") == name) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<nlohmann::json> calls(const std::vector<nlohmann::json>& log, std::string_view name) {
    std::vector<nlohmann::json> found;
    for (const auto& line : log) {
        if (line.value("call", "") == name) {
            found.push_back(line);
        }
    }
    return found;
}

StandInSession::StandInSession(const nlohmann::json& script, ICoreWebView2EnvironmentOptions* options)
    : m_log(m_folder.path() / L"журнал.jsonl") {
    const auto scriptFile = m_folder.path() / L"сценарий.json";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the DLL loads.
    std::ofstream(scriptFile, std::ios::binary) << script.dump();
    m_library.emplace(m_log, scriptFile, Runtime::Installed);
    m_window = createHostWindow();

    // E_PENDING marks a handler that has not run. It must still be there when the call returns,
    // since WebView2 completes from the message loop; a changed value at that point means the
    // handler ran inside the call.
    HRESULT created = E_PENDING;
    const auto userData = m_folder.path() / L"данные";
    const HRESULT started =
        m_library->createEnvironment(nullptr, userData.c_str(), options,
                                     makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                                         [&](HRESULT result, ICoreWebView2Environment* environment) {
                                             created = result;
                                             // The handler is lent the pointer for the length of
                                             // the call; the session keeps its own reference.
                                             m_environment =
                                                 ComPointer<ICoreWebView2Environment>::share(environment);
                                             return S_OK;
                                         })
                                         .get());
    if (FAILED(started) || created != E_PENDING) {
        throw std::runtime_error("the environment is not created asynchronously");
    }
    if (!pumpMessagesUntil([&] { return created != E_PENDING; }) || FAILED(created)) {
        throw std::runtime_error("no environment");
    }

    created = E_PENDING;
    m_environment->CreateCoreWebView2Controller(
        m_window, makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                      [&](HRESULT result, ICoreWebView2Controller* controller) {
                          created = result;
                          m_controller = ComPointer<ICoreWebView2Controller>::share(controller);
                          return S_OK;
                      })
                      .get());
    if (!pumpMessagesUntil([&] { return created != E_PENDING; }) || FAILED(created)) {
        throw std::runtime_error("no controller");
    }
    m_controller->get_CoreWebView2(m_webView.put());
}

StandInSession::~StandInSession() {
    // The order matters: Close() while the objects and the window exist, then the references, the
    // window, and last the DLL, whose code the objects run.
    if (m_controller) {
        m_controller->Close();
    }
    m_webView.reset();
    m_controller.reset();
    m_environment.reset();
    DestroyWindow(m_window);
    m_library.reset();
}

bool StandInSession::play(const wchar_t* uri) {
    if (FAILED(m_webView->Navigate(uri))) {
        return false;
    }
    // A scriptDone line from an earlier play() would end the wait at once, so a session is good
    // for one play.
    return pumpMessagesUntil([&] { return !events(log(), "scriptDone").empty(); });
}

} // namespace launcher::test
