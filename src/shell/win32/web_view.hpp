// One window's WebView2 web view: the asset origin answered by the program, the bridge over the web
// message channel, and the navigation guard.
#pragma once

#include "platform/win32/com_pointer.hpp"
#include "shell/shell.hpp"
#include "shell/win32/main_window.hpp"
#include "webview2.hpp"

#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace launcher::shell::win32 {

using platform::win32::ComPointer;

class WebView {
public:
    // Set up once the controller exists; navigates to `startUrl`.
    WebView(ComPointer<ICoreWebView2Environment> environment, ComPointer<ICoreWebView2Controller> controller,
            MainWindow& window, const ShellHooks& hooks, std::vector<std::string> allowedOrigins,
            const std::string& startUrl);
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    ~WebView();

    void resize(RECT area);

    // Posts the host event to the top frame as {event, detail} while it shows an allowed origin
    // (see sendPageEvent); the page transport turns it into the page's DOM event.
    void sendPageEvent(std::string_view name, std::string_view detailJson);

private:
    void configure();
    void serveAssets();
    void guardNavigation();
    void connectBridge();
    // Keeps the view's visibility, focus and idea of the window's place in step with the window.
    void followWindow();

    ComPointer<ICoreWebView2Environment> m_environment;
    ComPointer<ICoreWebView2Controller> m_controller;
    ComPointer<ICoreWebView2> m_view;
    MainWindow& m_window;
    const ShellHooks& m_hooks;
    std::vector<std::string> m_allowedOrigins;
};

} // namespace launcher::shell::win32
