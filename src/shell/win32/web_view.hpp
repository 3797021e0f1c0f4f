// One window's WebView2 web view: the asset origin answered by the program, the bridge over the web
// message channel, and the navigation guard.
#pragma once

#include "platform/win32/com_pointer.hpp"
#include "shell/page_event_queue.hpp"
#include "shell/shell.hpp"
#include "shell/win32/main_window.hpp"
#include "webview2.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace launcher::shell::win32 {

using platform::win32::ComPointer;

// Takes a string the runtime handed out (CoTaskMemAlloc), frees it and answers it as UTF-8.
std::string takeRuntimeText(LPWSTR text);

// The page's default background: transparent, so that the window's rounded corners show what lies
// behind the window. In a test build LAUNCHER_TEST_OPAQUE_BACKGROUND makes it opaque black.
COREWEBVIEW2_COLOR pageBackground();

class WebView {
public:
    // Set up once the controller exists. It navigates to `startUrl` once the runtime has completed
    // every document-created script, so that the first document runs them too, and then calls
    // `started(true)`; `started(false)`, from the message loop, when one cannot be added.
    WebView(ComPointer<ICoreWebView2Environment> environment, ComPointer<ICoreWebView2Controller> controller,
            MainWindow& window, const ShellHooks& hooks, std::vector<std::string> allowedOrigins,
            const std::string& startUrl, std::function<void(bool)> started);
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    ~WebView();

    void resize(RECT area);

    // Posts the host event to the top frame as {event, detail} while it shows an allowed origin
    // (see sendPageEvent); the page transport turns it into the page's DOM event. Until a document
    // on an allowed origin has loaded, events wait (PageEventQueue) and go once it has.
    void sendPageEvent(std::string_view name, std::string_view detailJson);

private:
    void configure();
    // What the page asks of the view (web_view_requests.cpp).
    void serveAssets();
    void guardNavigation();
    void connectBridge();
    // Keeps the view's visibility, focus and idea of the window's place in step with the window.
    void followWindow();
    void watchPageLoads();
    void startAfterScripts(std::wstring startUrl, std::function<void(bool)> started);
    void postPageEvent(std::string_view name, std::string_view detailJson);

    ComPointer<ICoreWebView2Environment> m_environment;
    ComPointer<ICoreWebView2Controller> m_controller;
    ComPointer<ICoreWebView2> m_view;
    MainWindow& m_window;
    const ShellHooks& m_hooks;
    std::vector<std::string> m_allowedOrigins;
    PageEventQueue m_waitingEvents;
    bool m_pageShown = false; // a document on an allowed origin has loaded and runs
    // Completion handlers the runtime may call after this view is gone hold it weakly.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace launcher::shell::win32
