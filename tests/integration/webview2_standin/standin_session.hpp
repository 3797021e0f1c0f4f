// A host of the stand-in, made the way the WebView2 documentation's samples make theirs: load the
// loader by its path, create the environment and then a controller in a top-level window, each from
// its completion handler, and run the message loop. The stand-in's script and log live in a test
// folder of the session's own.
#pragma once

#include "platform/win32/com_pointer.hpp"
#include "support/win32/test_folder.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace launcher::test {

enum class Runtime : std::uint8_t { Installed, Missing };

// The stand-in DLL of this build, loaded for a scope. It reads its variables as it loads: the log,
// the script when there is one, and whether to act as if no runtime were installed.
class StandInLibrary {
public:
    StandInLibrary(const std::filesystem::path& log, const std::optional<std::filesystem::path>& script,
                   Runtime runtime);
    ~StandInLibrary();
    StandInLibrary(const StandInLibrary&) = delete;
    StandInLibrary& operator=(const StandInLibrary&) = delete;

    decltype(&CreateCoreWebView2EnvironmentWithOptions) createEnvironment = nullptr;
    decltype(&GetAvailableCoreWebView2BrowserVersionString) browserVersion = nullptr;

private:
    HMODULE m_module = nullptr;
};

// Runs the calling thread's message loop until `done` holds (asked after every message and at least
// every 20 ms); false when a generous minute passes first.
bool pumpMessagesUntil(const std::function<bool()>& done);

// The log's lines, each a JSON object.
std::vector<nlohmann::json> readLog(const std::filesystem::path& log);

// The lines of the log with {"event": name}, or with {"call": name}.
std::vector<nlohmann::json> events(const std::vector<nlohmann::json>& log, std::string_view name);
std::vector<nlohmann::json> calls(const std::vector<nlohmann::json>& log, std::string_view name);

class StandInSession {
public:
    // Throws when a step of the making fails.
    explicit StandInSession(const nlohmann::json& script, ICoreWebView2EnvironmentOptions* options = nullptr);
    ~StandInSession();
    StandInSession(const StandInSession&) = delete;
    StandInSession& operator=(const StandInSession&) = delete;

    HWND window() const { return m_window; }
    const std::filesystem::path& folder() const { return m_folder.path(); }
    ICoreWebView2Environment* environment() const { return m_environment.get(); }
    ICoreWebView2Controller* controller() const { return m_controller.get(); }
    ICoreWebView2* webView() const { return m_webView.get(); }

    // Runs the task from the host window's message loop, the way a shell hands work back to its UI
    // thread.
    void postToUiThread(std::function<void()> task);

    // Navigates to the page, which starts the script, and runs the message loop until the script is
    // done; false when it does not end.
    bool play(const wchar_t* uri = L"http://tarvel.localhost/index.html");

    std::vector<nlohmann::json> log() const { return readLog(m_log); }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND createHostWindow();

    TestFolder m_folder;
    std::deque<std::function<void()>> m_uiTasks;
    std::filesystem::path m_log;
    std::optional<StandInLibrary> m_library;
    HWND m_window = nullptr;
    platform::win32::ComPointer<ICoreWebView2Environment> m_environment;
    platform::win32::ComPointer<ICoreWebView2Controller> m_controller;
    platform::win32::ComPointer<ICoreWebView2> m_webView;
};

} // namespace launcher::test
